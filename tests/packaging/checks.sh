# Sourced by the packaging tests: named checks that all run, and one verdict at the end.
failures=0

# check "what" command...: runs the command; a failure is reported under its name and counted.
check() {
    local what=$1
    shift
    if ! "$@"; then
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

finish() {
    [ "$failures" = 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
    echo "All checks passed"
}
