#!/usr/bin/env bash
# Checks a man page against the program it describes:
#
#   - it renders with no groff warning (man --warnings=w, groff -ww) and no line wider than
#     80 columns at 80 columns;
#   - lexgrog finds its NAME line, "PROGRAM - what it is";
#   - it has the sections a user looks for (COMMANDS where --help lists commands, KEYS
#     where it lists keys), FILES names the device files and the data directory, SEE ALSO
#     the waveform tools, and EXAMPLES start on the simulated bench;
#   - every option and command in `PROGRAM --help` has an entry (a term of its own) in the
#     page, and every option the page has an entry for is in --help: a new option without
#     its man text, or a man entry for an option that is gone, fails by name;
#   - each example of the page that runs PROGRAM on the bench is no usage error.
#
#   scripts/check-man-page.sh PROGRAM PAGE        (PAGE: PROGRAM.1 or PROGRAM.1.gz)
#
# Each fault is one line "PAGE: error: ..."; exit status 0 when there is none, 1 when there
# is any, 77 when a tool it needs is missing.
set -uo pipefail

if (($# != 2)); then
    echo "usage: $0 PROGRAM PAGE" >&2
    exit 2
fi
program=$(command -v -- "$1") && program=$(realpath -- "$program") ||
    { echo "check-man-page: no program $1" >&2; exit 2; }
page=$2
for tool in man groff lexgrog timeout; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-man-page: $tool is missing (scripts/setup.sh --test installs it)" >&2
        exit 77
    fi
done

name=$(basename "$program")
label=$(basename "$page")
faults=0
fault() {
    printf '%s: error: %s\n' "$label" "$1"
    faults=$((faults + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [[ $page == *.gz ]]; then
    zcat -- "$page" >"$scratch/page.1" || { fault "cannot be read"; exit 1; }
else
    cat -- "$page" >"$scratch/page.1" || { fault "cannot be read"; exit 1; }
fi
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat

# --- rendering -------------------------------------------------------------------------------
man --warnings=w -l "$scratch/page.1" >"$scratch/text" 2>"$scratch/man-warnings"
if [[ -s $scratch/man-warnings ]]; then
    fault "man --warnings=w: $(head -n 3 "$scratch/man-warnings" | tr '\n' ' ')"
fi
groff -ww -z -man "$scratch/page.1" 2>"$scratch/groff-warnings"
if [[ -s $scratch/groff-warnings ]]; then
    fault "groff -ww: $(head -n 3 "$scratch/groff-warnings" | tr '\n' ' ')"
fi
lineno=0
while IFS= read -r line; do
    lineno=$((lineno + 1))
    if ((${#line} > 80)); then
        fault "line $lineno of the rendered page is ${#line} columns wide (80 at most): ${line:0:60}..."
    fi
done <"$scratch/text"

whatis=$(lexgrog "$scratch/page.1" 2>&1)
if [[ $whatis != *": \"$name - "?*'"' ]]; then
    fault "lexgrog finds no NAME line \"$name - ...\": $whatis"
fi

# --- sections --------------------------------------------------------------------------------
help=$("$program" --help 2>&1)
status=$?
if ((status != 0)); then
    fault "$name --help ended with status $status"
fi

sections=$(grep -E '^[A-Z][A-Z ]+$' "$scratch/text")
section() {  # the rendered text of one section
    awk -v want="$1" '/^[A-Z][A-Z ]+$/ { inside = ($0 == want); next } inside' "$scratch/text"
}
required=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES
          "SEE ALSO" "REAL PORTS")
grep -q '^Commands:' <<<"$help" && required+=(COMMANDS)
grep -q '^Keyboard' <<<"$help" && required+=(KEYS)
for s in "${required[@]}"; do
    grep -qxF "$s" <<<"$sections" || fault "no $s section"
done
for f in '/dev/parport*' /dev/mem /usr/share/pinwork; do
    section FILES | grep -qF -- "$f" || fault "FILES does not name $f"
done
for tool in gtkwave sigrok-cli pulseview; do
    section "SEE ALSO" | grep -qF "$tool(1)" || fault "SEE ALSO does not name $tool(1)"
done
first=$(section EXAMPLES | grep -E "^ +$name " | head -n 1)
[[ " $first " == *" --bench "* ]] ||
    fault "the first example runs not on the bench: ${first:-none}"

# --- options and commands --------------------------------------------------------------------
# The roff source with its escapes taken out, as the words a reader sees.
plain() {
    sed -e 's/\\f[BIRP]//g' -e 's/\\f\[[^]]*\]//g' -e 's/\\&//g' -e 's/\\-/-/g' \
        -e 's/\\\*(Aq/'"'"'/g' -e 's/\\\\/\\/g'
}
# An entry's term is the line an indented block (.RS) follows; options and commands named
# only in running text or an example have no entry.
terms=$(awk 'previous != "" && /^\.RS/ { print previous } { previous = ($0 ~ /^\./) ? "" : $0 }' \
            "$scratch/page.1" | plain)
# Long options (--name) and one-letter options (-h); Qt's one-dash words (-platform) are
# Qt's, not the program's.
options_in() {
    grep -oE -- '(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z0-9-]*' |
        sed -E 's/^[^-]+//' | grep -E -- '^(--[A-Za-z][A-Za-z0-9-]*|-[A-Za-z])$' | sort -u
}
help_options=$(options_in <<<"$help")
page_options=$(options_in <<<"$terms")
while IFS= read -r option; do
    [[ -z $option ]] && continue
    grep -qxF -- "$option" <<<"$page_options" ||
        fault "no entry for $option, which '$name --help' lists"
done <<<"$help_options"
while IFS= read -r option; do
    [[ -z $option ]] && continue
    grep -qxF -- "$option" <<<"$help_options" ||
        fault "an entry for $option, which '$name --help' does not list"
done <<<"$page_options"

# Commands: the words at the start of the lines under "Commands:" in --help.
commands=$(awk '/^Commands:/ { inside = 1; next } inside && /^$/ { inside = 0 }
                inside && /^  [a-z]/ { print $1 }' <<<"$help")
term_words=$(awk '{ print $1 }' <<<"$terms")
while IFS= read -r command; do
    [[ -z $command ]] && continue
    grep -qxF -- "$command" <<<"$term_words" ||
        fault "no entry for the command $command, which '$name --help' lists"
done <<<"$commands"

# --- examples on the bench -------------------------------------------------------------------
# The commands in the page's example blocks that run this program on the simulated bench
# and hold no shell syntax are run as written (pinwork offscreen, for a moment): each must
# end with status 0, or 1 where it shows a fault the bench was told to have. Nothing else is run: an example without --bench
# would reach a real port. A server (pinwork-cli serve, pinwork --serve) runs until it is
# stopped and would take its TCP port from whatever else runs beside: the SCPI tests run it.
examples=$(awk '/^\.nf/ { block = 1; next } /^\.fi/ { block = 0 } block && !/^\./' \
               "$scratch/page.1" | plain | sed -E 's/^ +//' |
           grep -E "^$name( |$)" | grep -E -- '(^| )--bench( |$)' | grep -vE '[][|<>;&$`\\"'"'"'(){}*?]' |
           grep -vE -- '(^| )(serve|--serve)( |=|$)')
(cd "$scratch" && while IFS= read -r example; do
    [[ -z $example ]] && continue
    read -r -a argv <<<"$example"
    argv[0]=$program
    if [[ $name == pinwork && " $example " != *" --quit-after "* ]]; then
        argv+=(--quit-after 300)
    fi
    QT_QPA_PLATFORM=offscreen timeout 30 "${argv[@]}" \
        </dev/null >/dev/null 2>"$scratch/example-stderr"
    status=$?
    if ((status == 2)); then
        printf '%s: error: the example "%s" is a usage error: %s\n' "$label" "$example" \
            "$(head -n 1 "$scratch/example-stderr")"
    elif ((status == 124)); then
        printf '%s: error: the example "%s" did not end in 30 s\n' "$label" "$example"
    elif ((status != 0 && status != 1)); then
        printf '%s: error: the example "%s" ended with status %d: %s\n' "$label" "$example" \
            "$status" "$(head -n 1 "$scratch/example-stderr")"
    fi
done <<<"$examples") >"$scratch/example-faults"
if [[ -s $scratch/example-faults ]]; then
    cat "$scratch/example-faults"
    faults=$((faults + $(wc -l <"$scratch/example-faults")))
fi
ran=$(grep -c . <<<"$examples")

if ((faults > 0)); then
    echo "check-man-page: $faults fault(s) in $label" >&2
    exit 1
fi
echo "check-man-page: $label renders cleanly and has every option and command of" \
     "'$name --help' ($(grep -c . <<<"$help_options") options); $ran bench examples accepted"
