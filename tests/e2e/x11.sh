# shellcheck shell=bash
# Sourced after lib.sh by the scripts that drive a program on an X server
# (DISPLAY set, a window manager running; see with-display.sh), the Linux and
# the Windows program alike: the display's side of lib.sh.

# visible_windows TITLE: the ids of the shown windows titled exactly TITLE.
visible_windows() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

# activate_window ID: gives the window the focus, so that keys go to it.
activate_window() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
}

# press KEY...: keys as a person types them, to the window with the focus.
press() {
    xdotool key --clearmodifiers "$@"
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
        # grep reads all of xprop's long output: with -q it would stop at the
        # first match and fail the pipeline by xprop's SIGPIPE.
        xprop -id "$1" _NET_WM_ICON | grep -F "Icon (${2:-}" >/dev/null && return 0
        sleep 0.05
    done
    return 1
}
