#!/usr/bin/env bash
# scripts/check-man-page.sh over a small page and a stand-in program of its own: the page
# that matches its program passes, and each planted fault (an option or command the page
# lacks, an entry for an option that is gone, a groff warning, a line too wide, a missing
# section, an example that is a usage error, a NAME lexgrog cannot read, examples that do not
# start on the bench) fails with a line that names it.
#
#   tests/man/check_man_page_test.sh CHECK_MAN_PAGE_SH
#
# Exit status 0 when every case behaves, 1 when one does not, 77 when scdoc or man is missing.
set -uo pipefail
check=$(realpath "$1")
for tool in scdoc man groff lexgrog; do
    if ! command -v "$tool" >/dev/null; then
        echo "check_man_page_test: $tool is missing (scripts/setup.sh --test installs it)" >&2
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in program: --help prints help.txt beside it; a run with --bogus is a usage
# error (2), one with --fail fails (1), any other run succeeds.
cat >"$work/fakeprog" <<'PROG'
#!/usr/bin/env bash
for a in "$@"; do
    case $a in
        --help) cat "$(dirname "$0")/help.txt"; exit 0 ;;
        --bogus) echo "fakeprog: unknown option '--bogus'" >&2; exit 2 ;;
        --fail) exit 1 ;;
    esac
done
exit 0
PROG
chmod +x "$work/fakeprog"

base_help='Usage: fakeprog [--bench] COMMAND
Commands:
  ports            list the ports
  adc [--data BITS]
                   read the ADC

Options:
  --bench          the simulated bench
  --help, --version   this text, the version (also -h, -V)
Keyboard:
  Tab              next control
Qt options (-platform NAME) are taken as well.'

# Each entry is a term followed by a tab-indented block, as scdoc writes them.
base_page='fakeprog(1) "fake 1.0" "fake manual"

# NAME

fakeprog - a stand-in for the check

# SYNOPSIS

*fakeprog* [*--bench*] _COMMAND_

# DESCRIPTION

It stands in.

# COMMANDS

*ports*
	List the ports.

*adc* [*--data* _BITS_]
	Read the ADC.

# OPTIONS

*--bench*
	The simulated bench.

*--help*, *-h*
	This text.

*--version*, *-V*
	The version.

# KEYS

*Tab*
	Next control.

# REAL PORTS

Load the driver.

# EXIT STATUS

*0*
	Done.

# ENVIRONMENT

None.

# FILES

_/dev/parport\*_
	The ports.

_/dev/mem_
	Memory.

_/usr/share/pinwork_
	The panels.

# EXAMPLES

```
fakeprog --bench ports
fakeprog --bench --fail adc
```

# SEE ALSO

*gtkwave*(1), *sigrok-cli*(1), *pulseview*(1)'

failures=0
# run NAME STATUS EXPECTED HELP PAGE_SCD [RAW_ROFF_EDIT]: the check must end with STATUS and
# its output hold EXPECTED (or, for STATUS 0, the pass line).
run() {
    local name=$1 want_status=$2 expected=$3 help=$4 scd=$5 roff_edit=${6:-}
    printf '%s\n' "$help" >"$work/help.txt"
    printf '%s\n' "$scd" | scdoc >"$work/fakeprog.1" 2>"$work/scdoc.err" ||
        { echo "FAIL $name: scdoc: $(cat "$work/scdoc.err")"; failures=$((failures + 1)); return; }
    if [[ -n $roff_edit ]]; then
        sed -i -e "$roff_edit" "$work/fakeprog.1"
    fi
    local output status
    output=$(bash "$check" "$work/fakeprog" "$work/fakeprog.1" 2>&1)
    status=$?
    if ((status != want_status)) || [[ $output != *"$expected"* ]]; then
        echo "FAIL $name: status $status (wanted $want_status), output:"
        printf '%s\n' "$output" | sed 's/^/    /'
        echo "    (wanted it to hold: $expected)"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# An example line that renders exactly 80 columns wide: 11 columns of indent, then 69.
line80=$(printf 'fakeprog --bench ports%46sx' '')
run "the page of its program passes" 0 "has every option and command" "$base_help" "$base_page"
run "an option --help has and the page lacks" 1 \
    "fakeprog.1: error: no entry for --publish, which 'fakeprog --help' lists" \
    "$base_help
  --publish URL    send the rows to a broker" "$base_page"
run "an option named only in an example has no entry" 1 "no entry for --publish" \
    "$base_help
  --publish URL    send the rows" "${base_page/fakeprog --bench ports/fakeprog --bench --publish x ports}"
run "a one-letter option the page lacks" 1 "no entry for -v, which" \
    "${base_help/(also -h, -V)/(also -h, -V, -v)}" "$base_page"
run "an entry for an option --help no longer has" 1 \
    "error: an entry for --gone, which 'fakeprog --help' does not list" \
    "$base_help" "${base_page/\*--bench\*$'\n'/*--bench*, *--gone*$'\n'}"
run "a command --help has and the page lacks" 1 \
    "error: no entry for the command serve, which 'fakeprog --help' lists" \
    "${base_help/  ports /  serve            the server
  ports }" "$base_page"
run "a groff warning" 1 "error: groff -ww:" "$base_help" "$base_page" \
    's/^It stands in\.\\&$/It stands \\fQin./'
run "an unknown request" 1 "error: man --warnings=w:" "$base_help" "$base_page" \
    's/^It stands in\.\\&$/.XY\nIt stands in./'
run "a literal line of exactly 80 columns" 0 "has every option" "$base_help" \
    "${base_page/fakeprog --bench ports/$line80}"
run "a literal line of 81 columns" 1 "is 81 columns wide (80 at most)" "$base_help" \
    "${base_page/fakeprog --bench ports/${line80}y}"
run "no EXIT STATUS section" 1 "error: no EXIT STATUS section" "$base_help" \
    "${base_page/\# EXIT STATUS/\# EXIT}"
run "no KEYS section where --help lists keys" 1 "error: no KEYS section" "$base_help" \
    "${base_page/\# KEYS/\# KEYBOARD}"
run "FILES without /dev/mem" 1 "error: FILES does not name /dev/mem" "$base_help" \
    "${base_page/_\/dev\/mem_/_\/dev\/port_}"
run "SEE ALSO without pulseview" 1 "error: SEE ALSO does not name pulseview(1)" "$base_help" \
    "${base_page/, \*pulseview\*(1)/}"
run "an example that is a usage error" 1 \
    'error: the example "fakeprog --bench --bogus ports" is a usage error: fakeprog: unknown option' \
    "$base_help" "${base_page/fakeprog --bench ports/fakeprog --bench --bogus ports}"
run "the first example off the bench" 1 "error: the first example runs not on the bench" \
    "$base_help" "${base_page/fakeprog --bench ports/fakeprog ports}"
run "a NAME line lexgrog cannot read" 1 "error: lexgrog finds no NAME line" "$base_help" \
    "${base_page/fakeprog - a stand-in/fakeprog, a stand-in}"

if ((failures > 0)); then
    echo "check_man_page_test: $failures case(s) failed" >&2
    exit 1
fi
echo "check_man_page_test: every case behaved"
