#!/usr/bin/env bash
# Each shipped systemd unit, as installed, rates an overall exposure of at most 3.0 in
# systemd-analyze's offline security review,.
#   unit_security_test.sh MAX UNIT_FILE...
#   unit_security_test.sh MAX --install CMAKE BUILD_DIR   (the units of a scratch install)
set -u
max=$1
shift
if ! command -v systemd-analyze >/dev/null 2>&1; then
    echo "systemd-analyze is not installed (Debian package systemd): skipped"
    exit 77
fi
if [ "${1:-}" = --install ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    "$(dirname "$0")/scratch_install.sh" "$2" "$3" /usr "$work/root" "$work" >"$work/log" 2>&1 ||
        { cat "$work/log"; exit 1; }
    set -- "$work"/root/usr/lib/systemd/system/nodalyx-watch*.service
fi
[ $# -gt 0 ] || { echo "FAIL: no unit to check"; exit 1; }
failures=0
for unit in "$@"; do
    report=$(systemd-analyze security --offline=true "$unit" 2>&1)
    exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$report")
    if [ -z "$exposure" ]; then
        echo "FAIL: no exposure figure for $unit: $report"
        failures=$((failures + 1))
    elif awk -v e="$exposure" -v m="$max" 'BEGIN { exit !(e > m) }'; then
        echo "FAIL: $(basename "$unit") exposure $exposure is above $max:"
        grep '✗' <<<"$report"
        failures=$((failures + 1))
    else
        echo "$(basename "$unit"): exposure $exposure"
    fi
done
[ "$failures" = 0 ] || exit 1
