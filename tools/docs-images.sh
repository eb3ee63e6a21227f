#!/bin/sh
# docs-images.sh [window] [report]: the pictures of the docs, both kinds when
# none is named.
#   window  the README's, from the screenshots two end-to-end tests of the
#           `ci` build leave behind (ctest --preset ci -R "$tests"), trimmed
#           of the empty desktop around the window
#   report  the report page's in docs/companion.md: Sign Test 2 of a short
#           run of the `ci` build's companion as headless Chromium draws it,
#           from its heading to the verdict's figures
set -eu
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- window report

window() {
    shots=build/ci/tests/e2e/window-linux-x11-screenshots
    tests='^e2e\.(the_keyboard_presses_each_button|a_click_on_each_button)\.linux-x11$'
    for pair in 0-start:form1 1-click-Command1:results; do
        from=$shots/${pair%%:*}.png
        [ -f "$from" ] || { echo "no $from: run ctest --preset ci -R '$tests' first" >&2; exit 1; }
        convert "$from" -trim +repage -strip "docs/images/${pair#*:}.png"
    done
}

browser() {
    sandbox=
    [ "$(id -u)" != 0 ] || sandbox=--no-sandbox
    chromium --headless $sandbox --disable-gpu --no-first-run --hide-scrollbars --user-data-dir="$work/profile" \
        --window-size=1000,6000 --blink-settings=preferredColorScheme=1 "$@" 2>/dev/null
}

report() {
    companion=build/ci/bin/wordbench-bench
    [ -x "$companion" ] || { echo "no $companion: build the ci preset first" >&2; exit 1; }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    "$companion" --benchmark_min_time=0.01 --benchmark_repetitions=10 --wordbench_report="$work/report.html" \
        >/dev/null 2>&1
    # Where the section lies, from a copy of the page with a script that
    # says so: the page itself has none.
    sed 's#</body>#<script>addEventListener("load", () => { const s = document.getElementById("section-SignTest2"); const top = s.querySelector("h2").getBoundingClientRect().top; const end = s.querySelectorAll("table")[1].getBoundingClientRect().bottom; document.body.dataset.crop = Math.round(end - top + 24) + "x" + Math.round(top - 4); });</script></body>#' \
        "$work/report.html" >"$work/measured.html"
    crop=$(browser --dump-dom "file://$work/measured.html" | sed -n 's/.*data-crop="\([0-9]*x[0-9]*\)".*/\1/p')
    [ -n "$crop" ] || { echo "Chromium did not measure the report page" >&2; exit 1; }
    browser --screenshot="$work/report.png" "file://$work/report.html"
    convert "$work/report.png" -crop "1000x${crop%x*}+0+${crop#*x}" +repage -strip -colors 256 docs/images/report.png
}

for pictures in "$@"; do
    case $pictures in
        window | report) "$pictures" ;;
        *) echo "docs-images.sh: no pictures '$pictures'; there are window and report" >&2; exit 2 ;;
    esac
done
