# shellcheck shell=bash
# Sourced by the package checks: one meaning of a failure (counted, the check
# goes on; fatal when what follows would mean nothing), one summary at the end,
# and temporary folders that are removed however the check ends.
# The names it sets are for the scripts that source it.
# shellcheck disable=SC2034

package_failures=0
package_cleanup=()

pass() { echo "ok: $*"; }
note() { echo "--- $*"; }
fail() {
    echo "FAIL: $*" >&2
    package_failures=$((package_failures + 1))
}
# fatal MESSAGE: a failure after which the remaining steps would mean nothing.
fatal() {
    fail "$@"
    summary
}

# summary: ends the check, with status 0 only when nothing failed.
summary() {
    if [ "$package_failures" -eq 0 ]; then
        echo "PASS: every check passed"
        exit 0
    fi
    echo "$package_failures check(s) failed" >&2
    exit 1
}

# require_tools TOOL...: each TOOL is on the PATH, or the check cannot be made.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fatal "$tool is not installed (scripts/install-deps.sh test installs it)"
    done
}

# at_exit COMMAND...: COMMAND runs when the check exits, however it exits,
# before whatever was registered earlier.
at_exit() { package_cleanup=("$(printf '%q ' "$@")" "${package_cleanup[@]}"); }
package_exit() {
    local status=$? command
    set +e
    trap - EXIT
    for command in "${package_cleanup[@]}"; do
        eval "$command"
    done
    exit "$status"
}
trap package_exit EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# make_tempdir VAR: a new temporary folder, in VAR, removed at exit.
make_tempdir() {
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/wordbench-package.XXXXXX")
    at_exit rm -rf "$dir"
    printf -v "$1" %s "$dir"
}

# scenarios DESK OPTION... : the end-to-end scenario of a started package
# (tests/e2e/test_package.py) at DESK, with the harness's OPTIONs.
scenarios() {
    (cd "$(dirname "${BASH_SOURCE[0]}")/../e2e" && PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest \
        -p no:cacheprovider -v -s --tb=short test_package.py --desk="$@")
}
