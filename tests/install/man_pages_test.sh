#!/usr/bin/env bash
# The manual pages format without a single warning (groff -ww) and have the sections a
# sysop looks for.
#   man_pages_test.sh PAGE...
set -u
if ! command -v groff >/dev/null 2>&1; then
    echo "groff is not installed (Debian package groff-base): skipped"
    exit 77
fi
failures=0
for page in "$@"; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "FAIL: $page: $warnings"; failures=$((failures + 1)); }
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS CONFIGURATION ENVIRONMENT FILES \
        "EXIT STATUS" EXAMPLES; do
        grep -qx "\.SH \"\?$section\"\?" "$page" ||
            { echo "FAIL: $page has no $section section"; failures=$((failures + 1)); }
    done
done
[ "$failures" = 0 ] || exit 1
echo "$# manual pages format cleanly"
