#!/usr/bin/env bash
# The manual pages format without a single warning (groff -ww) and have the sections a
# sysop looks for: every command's page those of a command, the pages of the two programs
# those of their configuration too, and the page of the configuration file those of a file
# format.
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
    sections=(NAME SYNOPSIS DESCRIPTION EXAMPLES "SEE ALSO")
    case "$(basename "$page")" in
    nodalyx.1 | nodalyx-watch.1) sections+=("EXIT STATUS" OPTIONS CONFIGURATION ENVIRONMENT FILES) ;;
    nodalyx-make-board.1) sections+=("EXIT STATUS" "BOARD DESCRIPTION") ;;
    nodalyx.cfg.5) sections+=(SETTINGS FILES ENVIRONMENT) ;;
    *) echo "FAIL: $page: no list of the sections it needs"; failures=$((failures + 1)) ;;
    esac
    for section in "${sections[@]}"; do
        grep -qx "\.SH \"\?$section\"\?" "$page" ||
            { echo "FAIL: $page has no $section section"; failures=$((failures + 1)); }
    done
done
[ "$failures" = 0 ] || exit 1
echo "$# manual pages format cleanly"
