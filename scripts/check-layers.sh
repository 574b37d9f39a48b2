#!/usr/bin/env bash
# Checks the #include lines of the system code, the engine, the bench, pinwork-cli and the SCPI
# front end against the layers:
#
#   app/ port/ spi/ panel/   include nothing of Qt and, of platform/, only its interface
#                            headers (ui.h, io.h, fmt.h, memory.h, engine.h)
#   the line leaves          (port/spp_lines.h, spi/spi_lines.h) include nothing at all
#   platform/ and bench/     include of app/ port/ spi/ panel/ only the line leaves
#   platform/                includes nothing of bench/
#   bench/                   includes nothing of the engine's options
#                            (platform/start/engine_options.h)
#   Qt                       only in platform/ui/, platform/bus/ui/ and bench/ui/, so that
#                            pinwork-cli needs none
#   of app/                  everything else includes only the application-state record
#                            (app/state.h): app/ registers the program's callbacks and so
#                            sits above port/ spi/ panel/ cli/ scpi/
#
# and the engine's floors, each including of platform/ only its own folder, the interface
# headers and the floors below it:
#
#   platform/core/           the ground: nothing else
#   platform/io/             core/
#   platform/net/            core/
#   platform/bus/            core/, io/ (its window, bus/ui/, also ui/)
#   platform/start/          core/, io/, net/: nothing of ui/ or bus/
#   platform/ui/             anything but bus/: the bus view plugs in
#   platform/ui/controls/    nothing of the panel engine, platform/ui/panel/
#
# and a system's own folder (linux/ or posix/, win/) includes nothing of the other's.
#
# A quoted include is taken relative to the including file first, then to the source root,
# as the compiler finds it; an angle include is a library's. Each fault is one line
# "FILE:LINE: error: includes X: RULE"; the exit status is 1 when there is any, else 0.
#
# Usage: scripts/check-layers.sh [SOURCE_DIR]     (default: the tree this script is in)
set -uo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd) || exit 2
cd "$root" || exit 2

readonly LEAVES=" port/spp_lines.h spi/spi_lines.h "
readonly INTERFACE=" platform/ui.h platform/io.h platform/fmt.h platform/memory.h \
platform/engine.h "

readonly NO_QT="app/ port/ spi/ panel/ include nothing of Qt"
readonly QT_WINGS="only platform/ui/, platform/bus/ui/ and bench/ui/ include Qt"
readonly ONLY_INTERFACE="app/ port/ spi/ panel/ include of platform/ only ui.h, io.h, fmt.h, \
memory.h, engine.h"
readonly ONLY_LEAVES="platform/ and bench/ include of app/ port/ spi/ panel/ only the line \
leaves port/spp_lines.h, spi/spi_lines.h"
readonly NO_BENCH="the engine (platform/) includes nothing of bench/"
readonly NO_OPTIONS="bench/ includes nothing of the engine's options"
readonly ONLY_STATE="of app/, only the application-state record app/state.h is included \
outside it"
readonly CORE_FLOOR="platform/core/ includes of platform/ only core/ and the interface headers"
readonly IO_FLOOR="platform/io/ includes of platform/ only core/, io/ and the interface headers"
readonly NET_FLOOR="platform/net/ includes of platform/ only core/, net/ and the interface \
headers"
readonly BUS_FLOOR="platform/bus/ includes of platform/ only core/, io/, bus/ and the \
interface headers"
readonly START_FLOOR="platform/start/ includes nothing of platform/ui/ or platform/bus/"
readonly UI_NO_BUS="the panel toolkit (platform/ui/) includes nothing of platform/bus/"
readonly CONTROLS_FLOOR="the controls (platform/ui/controls/) include nothing of the panel \
engine (platform/ui/panel/)"
readonly OS_FOLDERS="a system's folder (linux/ or posix/, win/) includes nothing of the \
other's"

faults=0
checked=0

fault() {  # file line target rule
    printf '%s:%s: error: includes %s: %s\n' "$1" "$2" "$3" "$4"
    faults=$((faults + 1))
}

# A Qt header: <QWidget>, <QtCore/QString>, <qglobal.h>.
is_qt() {
    [[ $1 =~ ^Q || $1 =~ ^q[a-z0-9_]*\.h$ ]]
}

# The source-root path of a quoted include: relative to the including file when it is there,
# else to the root. Sets `path`, and `in_tree` when the file exists.
resolve() {  # including-file target
    local near
    near=$(dirname "$1")/$2
    in_tree=1
    if [[ -f $near ]]; then
        path=$(realpath -m --relative-to="$root" "$near")
    else
        [[ -f $2 ]] || in_tree=""
        path=$(realpath -m --relative-to="$root" "$2")
    fi
}

# Within platform/: the floor of `file` against the folder of `path`.
check_floor() {  # file line shown path
    local file=$1 line=$2 shown=$3 path=$4
    [[ $path == platform/* ]] || return
    [[ $INTERFACE == *" $path "* ]] && return
    case $file in
        platform/core/*)
            [[ $path == platform/core/* ]] || fault "$file" "$line" "$shown" "$CORE_FLOOR" ;;
        platform/io/*)
            [[ $path == platform/core/* || $path == platform/io/* ]] ||
                fault "$file" "$line" "$shown" "$IO_FLOOR" ;;
        platform/net/*)
            [[ $path == platform/core/* || $path == platform/net/* ]] ||
                fault "$file" "$line" "$shown" "$NET_FLOOR" ;;
        platform/bus/ui/*) ;;
        platform/bus/*)
            [[ $path == platform/core/* || $path == platform/io/* ||
               ( $path == platform/bus/* && $path != platform/bus/ui/* ) ]] ||
                fault "$file" "$line" "$shown" "$BUS_FLOOR" ;;
        platform/start/*)
            [[ $path == platform/ui/* || $path == platform/bus/* ]] &&
                fault "$file" "$line" "$shown" "$START_FLOOR" ;;
        platform/ui/*)
            if [[ $path == platform/bus/* ]]; then
                fault "$file" "$line" "$shown" "$UI_NO_BUS"
            elif [[ $file == platform/ui/controls/* && $path == platform/ui/panel/* ]]; then
                fault "$file" "$line" "$shown" "$CONTROLS_FLOOR"
            fi ;;
    esac
    return 0
}

# The system whose folder holds `path`: posix for linux/ and posix/ (Linux is one of the
# POSIX systems), win for win/, nothing elsewhere.
system_of() {  # path
    local part parts
    IFS=/ read -r -a parts <<<"${1%/*}"
    for part in "${parts[@]}"; do
        case $part in
            linux | posix) printf posix; return ;;
            win) printf win; return ;;
        esac
    done
}

check_include() {  # file line delimiter target
    local file=$1 line=$2 target=$4 shown path="" in_tree=""
    if [[ $3 == '<' ]]; then
        shown="<$target>"
    else
        shown="\"$target\""
        resolve "$file" "$target"
    fi

    if [[ $LEAVES == *" $file "* ]]; then
        fault "$file" "$line" "$shown" "a line leaf includes nothing"
        return
    fi
    if [[ -z $in_tree ]] && is_qt "$target"; then
        case $file in
            app/* | port/* | spi/* | panel/*) fault "$file" "$line" "$shown" "$NO_QT" ;;
            platform/ui/* | platform/bus/ui/* | bench/ui/*) ;;
            *) fault "$file" "$line" "$shown" "$QT_WINGS" ;;
        esac
        return
    fi
    [[ -z $path ]] && return  # a library's header

    if [[ $path == app/* && $file != app/* && $path != app/state.h ]]; then
        fault "$file" "$line" "$shown" "$ONLY_STATE"
        return
    fi

    case $file in
        app/* | port/* | spi/* | panel/*)
            if [[ $path == platform/* && $INTERFACE != *" $path "* ]]; then
                fault "$file" "$line" "$shown" "$ONLY_INTERFACE"
            fi ;;
        platform/* | bench/*)
            case $path in
                app/* | port/* | spi/* | panel/*)
                    if [[ $LEAVES != *" $path "* ]]; then
                        fault "$file" "$line" "$shown" "$ONLY_LEAVES"
                    fi ;;
                bench/*)
                    [[ $file == platform/* ]] && fault "$file" "$line" "$shown" "$NO_BENCH" ;;
                platform/start/engine_options.h)
                    [[ $file == bench/* ]] && fault "$file" "$line" "$shown" "$NO_OPTIONS" ;;
            esac
            [[ $file == platform/* ]] && check_floor "$file" "$line" "$shown" "$path" ;;
    esac
    local from to
    from=$(system_of "$file")
    to=$(system_of "$path")
    if [[ -n $from && -n $to && $from != "$to" ]]; then
        fault "$file" "$line" "$shown" "$OS_FOLDERS"
    fi
    return 0
}

while IFS= read -r -d '' file; do
    file=${file#./}
    checked=$((checked + 1))
    # "LINE DELIMITER TARGET" for each #include line, also "  #  include".
    while read -r line delimiter target; do
        check_include "$file" "$line" "$delimiter" "$target"
    done < <(awk '
        /^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]/ {
            s = $0
            sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", s)
            d = substr(s, 1, 1)
            s = substr(s, 2)
            n = index(s, d == "<" ? ">" : "\"")
            if (n > 1) print FNR, d, substr(s, 1, n - 1)
        }' "$file")
done < <(find app port spi panel platform bench cli scpi -type f \
             \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0 2>/dev/null | sort -z)

if ((faults > 0)); then
    echo "check-layers: $faults include(s) against the layers in $root" >&2
    exit 1
fi
echo "check-layers: $checked files, every include keeps to its layer"
