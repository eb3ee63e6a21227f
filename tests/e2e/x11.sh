# shellcheck shell=bash
# Sourced after lib.sh by the scripts that drive a program on an X server
# (DISPLAY set, a window manager running; see with-display.sh), the Linux and
# the Windows program alike: the display's side of lib.sh.

# find_window TITLE SECONDS: prints the id of a shown window titled exactly
# TITLE, waiting up to SECONDS for one; fails if none appears. It polls with
# short searches: one long waiting search was seen to give up at once now and
# then, right after a box had been dismissed.
find_window() {
    local deadline=$((SECONDS + $2)) id
    while :; do
        id=$(visible_windows "$1" | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        [ $SECONDS -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# visible_windows TITLE: the ids of the shown windows titled exactly TITLE.
visible_windows() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

# window_gone TITLE SECONDS: true once no shown window is titled TITLE, within
# SECONDS.
window_gone() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -lt "$deadline" ]; do
        [ -n "$(visible_windows "$1")" ] || return 0
        sleep 0.05
    done
    return 1
}

# activate_window ID: gives the window the focus, so that keys go to it.
activate_window() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
}

# press KEY...: keys as a person types them, to the window with the focus.
press() {
    xdotool key --clearmodifiers "$@"
}

# press_on ID KEY...: the keys, to the window ID.
press_on() {
    activate_window "$1"
    shift
    press "$@"
}

# close_window ID: Alt+F4 on the window, which the window manager turns into
# a request to close it.
close_window() {
    press_on "$1" alt+F4
}

# click_at X Y: a left click at screen position X, Y.
click_at() {
    xdotool mousemove --sync "$1" "$2" click 1
}

# screenshot FILE: a picture of the whole screen, once the window has drawn.
screenshot() {
    sleep 0.5
    import -window root "$1"
    note "screenshot $1"
}

# clipboard_put TEXT: TEXT on the clipboard. xclip holds it from a background
# process of its own until another program takes the clipboard.
clipboard_put() {
    printf %s "$1" | xclip -selection clipboard -i
}

# clipboard_text: the clipboard's text, as the program put it there.
clipboard_text() {
    xclip -o -selection clipboard
}

# geometry ID: "X Y WIDTH HEIGHT" of the window's client area on the screen,
# as the X server has it.
geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
        END { print x, y, w, h }'
}

# frame ID: "X0 Y0 X1 Y1", the screen rectangle of the window with its
# decorations.
frame() {
    local x y w h left right top bottom
    read -r x y w h < <(geometry "$1")
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS \
        | sed -n 's/.*= *//p' | tr -d ',') || true
    echo $((x - ${left:-0})) $((y - ${top:-0})) $((x + w + ${right:-0})) $((y + h + ${bottom:-0}))
}

# has_icon ID [SIZE]: the window shows an icon (of SIZE, e.g. "16 x 16") within 5 s;
# a toolkit may set it just after the window is mapped.
has_icon() {
    local tries
    for ((tries = 100; tries > 0; tries--)); do
        xprop -id "$1" _NET_WM_ICON | grep -qF "Icon (${2:-}" && return 0
        sleep 0.05
    done
    return 1
}
