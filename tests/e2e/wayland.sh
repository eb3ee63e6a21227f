# shellcheck shell=bash
# Sourced after lib.sh by the scripts that drive the program natively on a
# Wayland compositor, sway (WAYLAND_DISPLAY and SWAYSOCK set; see
# with-sway.sh): the display's side of lib.sh, as x11.sh is for an X server.
# A window's id is the compositor's id of its container; what the compositor
# knows of a window is read from its tree (swaymsg, jq), keys are typed with
# wtype, the screen is taken with grim and the clipboard is wl-clipboard's.

# tree_windows TITLE: the compositor's record of each shown window titled
# exactly TITLE, one line of JSON each.
tree_windows() {
    swaymsg -t get_tree | jq -c --arg name "$1" \
        '.. | objects | select((.type == "con" or .type == "floating_con")
                              and .name == $name and .visible)'
}

# window_record ID: the compositor's record of window ID, or nothing once it
# is gone.
window_record() {
    swaymsg -t get_tree | jq -c --argjson id "$1" 'first(.. | objects | select(.id == $id)) // empty'
}

# visible_windows TITLE: the ids of the shown windows titled exactly TITLE.
visible_windows() {
    tree_windows "$1" | jq -r .id
}

# has_focus ID SECONDS: true once window ID has the keyboard focus, within
# SECONDS. Keys typed by press go to that window; a new window is given the
# focus by the compositor, and a closed box hands it back to its window.
has_focus() {
    local deadline=$((SECONDS + $2))
    while :; do
        window_record "$1" | jq -e .focused >/dev/null && return 0
        [ $SECONDS -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# is_native ID: window ID is a Wayland window of its own (xdg_shell), not one
# drawn through an X server.
is_native() {
    [ "$(window_record "$1" | jq -r .shell)" = xdg_shell ]
}

# app_id ID: the name the window gives the desktop to find its entry and icon.
app_id() {
    window_record "$1" | jq -r .app_id
}

# geometry ID: "X Y WIDTH HEIGHT" of the window's client area on the screen,
# as the compositor has it: its container's place, the window inside it.
geometry() {
    window_record "$1" | jq -r '"\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y) \(.window_rect.width) \(.window_rect.height)"'
}

# activate_window ID: gives the window the focus, so that keys go to it.
activate_window() {
    swaymsg "[con_id=$1] focus" >/dev/null 2>&1 || true
}

# press KEY...: types each KEY (an xkb key name, or MODIFIER+NAME with MODIFIER
# shift, ctrl or alt held) on the window with the focus, one after the other.
press() {
    local key args=()
    for key in "$@"; do
        case $key in
            *+*) args+=(-M "${key%%+*}" -k "${key#*+}" -m "${key%%+*}") ;;
            *) args+=(-k "$key") ;;
        esac
    done
    wtype "${args[@]}"
}

# screenshot FILE: a picture of the whole screen, once the window with the
# focus shows more than its background colour, that is once it has painted
# its contents.
screenshot() {
    local area deadline=$((SECONDS + 10))
    area=$(swaymsg -t get_tree | jq -r 'first(.. | objects | select(.focused))
        | "\(.rect.x + .window_rect.x),\(.rect.y + .window_rect.y) \(.window_rect.width)x\(.window_rect.height)"')
    until [ "$(grim -g "$area" - | identify -format '%k' -)" -gt 2 ]; do
        if [ $SECONDS -ge $deadline ]; then
            fail "the window with the focus is not painted within 10 s"
            break
        fi
        sleep 0.05
    done
    grim "$1"
    note "screenshot $1"
}

# The process that holds the clipboard's text put there by clipboard_put.
clipboard_holder=

# clipboard_put TEXT: TEXT on the clipboard, held by a wl-copy of ours until
# another program takes the clipboard or the next clipboard_put.
clipboard_put() {
    [ -z "$clipboard_holder" ] || stop_process "$clipboard_holder"
    wl-copy --foreground "$1" &
    clipboard_holder=$!
    defer stop_process "$clipboard_holder"
}

# clipboard_text: the clipboard's text, as the program put it there.
clipboard_text() {
    wl-paste --no-newline
}

# known_exit_hang PID: the program PID hangs in the teardown of Qt 6.4's
# Wayland connection, a defect of Qt that qt-wayland-exit-hang.sh tells apart
# from any other reason to still run. Its evidence goes to the log.
known_exit_hang() {
    "$(dirname "${BASH_SOURCE[0]}")/qt-wayland-exit-hang.sh" "$1" >&2 || return 1
    echo "in the teardown of Qt's Wayland connection (a Qt 6.4 defect)"
}
