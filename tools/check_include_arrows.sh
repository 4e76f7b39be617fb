#!/usr/bin/env bash
# Checks every project include under src/ against the table of allowed arrows in
# CONTRIBUTING.md: a file in src/FOLDER may include its own folder and the folders its row
# names. Prints each include that the table does not allow and exits 1 if there is one.
#   tools/check_include_arrows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed
while IFS='|' read -r _ folder targets _; do
    folder=$(echo "$folder" | tr -d ' ')
    [ -n "$folder" ] && [ "$folder" != folder ] && [ "${folder#-}" = "$folder" ] || continue
    allowed[$folder]=" $(echo "$targets" | tr ',' ' ' | tr -s ' ') "
done < <(sed -n '/<!-- include-arrows:begin -->/,/<!-- include-arrows:end -->/p' CONTRIBUTING.md |
    grep '^|')

if [ "${#allowed[@]}" -eq 0 ]; then
    echo "check_include_arrows: no table of arrows found in CONTRIBUTING.md" >&2
    exit 1
fi

bad=0
while IFS= read -r file; do
    folder=${file#src/}
    folder=${folder%%/*}
    if [ -z "${allowed[$folder]+set}" ]; then
        echo "$file: the folder src/$folder has no row in CONTRIBUTING.md's table of arrows"
        bad=1
        continue
    fi
    while IFS= read -r line; do
        number=${line%%:*}
        target=$(echo "$line" | sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)\/.*/\1/')
        [ "$target" = "$line" ] && continue  # an include without a folder
        [ "$target" = "$folder" ] && continue
        case "${allowed[$folder]}" in
        *" $target "*) ;;
        *)
            echo "$file:$number: src/$folder may not include $target/ (see CONTRIBUTING.md)"
            bad=1
            ;;
        esac
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files 'src/*.h' 'src/*.cpp' 'src/*.h.in')

if [ "$bad" -ne 0 ]; then exit 1; fi
echo "include arrows: every include under src/ is allowed"
