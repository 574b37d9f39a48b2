#!/usr/bin/env bash
# Checks that the folders and their descriptions agree:
#
#   - every top-level folder (but build/ and hidden ones) and every folder inside platform/
#     and bench/, at any depth, has a row in the Layout table of docs/development.md;
#   - each of them, but docs/ and a system's own folder (linux/, posix/, win/, which the
#     README of the folder above describes), has a README.md saying what lives there;
#   - every folder the Layout table names exists.
#
# The table's rows are read from the first column after "## Layout": each `name/` in
# backquotes there is a folder. Each fault is one line "FILE: error: ..."; the exit status
# is 1 when there is any, else 0.
#
# Usage: scripts/check-folders.sh [SOURCE_DIR]     (default: the tree this script is in)
set -uo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd) || exit 2
cd "$root" || exit 2

table=docs/development.md
faults=0
fault() {
    printf '%s: error: %s\n' "$1" "$2"
    faults=$((faults + 1))
}

# The folders the Layout table names, one a line.
listed=$(awk '
    /^## / { inside = ($0 == "## Layout") }
    inside && /^\|/ {
        split($0, cell, "|")
        first = cell[2]
        while (match(first, /`[^`]+\/`/)) {
            print substr(first, RSTART + 1, RLENGTH - 3)
            first = substr(first, RSTART + RLENGTH)
        }
    }' "$table" 2>/dev/null)

[[ -f $table ]] || fault "$table" "missing"

folders=()
for dir in */; do
    dir=${dir%/}
    [[ -d $dir && $dir != build ]] && folders+=("$dir")
done
for top in platform bench; do
    [[ -d $top ]] || continue
    while IFS= read -r dir; do
        folders+=("$dir")
    done < <(find "$top" -mindepth 1 -type d ! -name '.*' | sort)
done

for dir in "${folders[@]}"; do
    if ! grep -qxF "$dir" <<<"$listed"; then
        fault "$table" "the Layout table has no row for $dir/"
    fi
    case ${dir##*/} in linux | posix | win) continue ;; esac
    if [[ $dir != docs && ! -f $dir/README.md ]]; then
        fault "$dir/README.md" "missing: say what lives in $dir/ and what it may use"
    fi
done

while IFS= read -r dir; do
    if [[ -n $dir && ! -d $dir ]]; then
        fault "$table" "the Layout table names $dir/, which does not exist"
    fi
done <<<"$listed"

if ((faults > 0)); then
    echo "check-folders: $faults fault(s) in $root" >&2
    exit 1
fi
echo "check-folders: ${#folders[@]} folders, each described"
