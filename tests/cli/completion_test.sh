#!/usr/bin/env bash
# The bash completions of pinwork and pinwork-cli, as made by the build: each one's function
# is run for partial command lines, as bash runs it on Tab, and the words it offers are
# compared with the expected ones.
#   completion_test.sh COMPLETION_DIR
# Exit 77 (skipped) where the bash-completion package is not installed.
set -uo pipefail
dir=$1
framework=/usr/share/bash-completion/bash_completion
if [ ! -f "$framework" ]; then
    echo "SKIP: $framework not found (the bash-completion package; scripts/setup.sh --test)"
    exit 77
fi
# shellcheck disable=SC1090
source "$framework"
source "$dir/pinwork-cli" || { echo "FAIL: $dir/pinwork-cli does not load"; exit 1; }
source "$dir/pinwork" || { echo "FAIL: $dir/pinwork does not load"; exit 1; }

failures=0
# Outside a real completion, compopt (the list's "no space after the word") has nothing to
# act on.
compopt() { :; }

# The words offered for LINE, the cursor at its end, sorted, on one line. The words of the
# line are split as bash splits them for completion: at spaces, and at '=' as a word of its
# own.
offered() {
    local line=$1 word
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=()
    for word in $line; do
        while [[ $word == *=* ]]; do
            [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
            COMP_WORDS+=("=")
            word=${word#*=}
        done
        [[ -n $word ]] && COMP_WORDS+=("$word")
    done
    [[ $line == *" " || $line == *= ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    local function=_pinwork_cli
    [[ ${COMP_WORDS[0]} == pinwork ]] && function=_pinwork
    "$function"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# LINE | EXPECTED: exactly these words (sorted), or "~ WORDS" for words that must be among
# the ones offered, or "! WORDS" for words that must not be.
check() {
    local line=$1 expected=$2 got word
    got=$(offered "$line")
    case $expected in
        "~ "*)
            for word in ${expected#"~ "}; do
                [[ " $got " == *" $word "* ]] || { echo "FAIL: '$line' offers '$got', no '$word'"; failures=$((failures + 1)); }
            done ;;
        "! "*)
            for word in ${expected#"! "}; do
                [[ " $got " == *" $word "* ]] && { echo "FAIL: '$line' offers '$word' ($got)"; failures=$((failures + 1)); }
            done ;;
        *)
            [[ $got == "$expected" ]] || { echo "FAIL: '$line' offers '$got', not '$expected'"; failures=$((failures + 1)); } ;;
    esac
}

while IFS='|' read -r line expected; do
    [[ -z $line || $line == \#* ]] && continue
    line=${line%" "}; line=${line/%\\s/ }
    expected=${expected#" "}
    check "$line" "$expected"
done <<'CASES'
# A trailing "\s" stands for a space: the cursor after it, on a new word.
pinwork-cli se | selftest serve
pinwork-cli sel | selftest
pinwork-cli --bench serve --li | --listen
pinwork-cli \s | adc control dac data monitor ports selftest serve status
pinwork-cli --bench mo | monitor
pinwork-cli --trace-clock\s | access wall
pinwork-cli --bench -t run.vcd --trace-clock=w | wall
pinwork-cli --bench monitor --control\s | autofeed init select-in strobe
pinwork-cli --bench monitor --control strobe,i | strobe,init
pinwork-cli --bench monitor --control=autofeed,s | autofeed,select-in autofeed,strobe
pinwork-cli --bench monitor --t | --timestamps --trace --trace-clock
pinwork-cli --bench status --pi | --pins
pinwork-cli --bench monitor --publish-q | --publish-qos
pinwork-cli --bench monitor --publish-qos\s | 0 1
pinwork-cli --bench adc --po | --port
pinwork-cli --bench monitor --co | --control --control-pins --count
pinwork-cli --bench selftest --n | --no-loopback
pinwork-cli -f\s | csv json text
pinwork-cli --format j | json
pinwork-cli --timestamps\s | iso unix
pinwork-cli --bench-adc\s | absent dead ok
pinwork-cli --bench control s | select-in strobe
pinwork-cli --bench -p LPT2 mo | monitor
pinwork-cli --bench --port\s | LPT1 LPT2 LPT3
pinwork-cli --bench monitor --count\s |
pinwork-cli --bench monitor --dac\s |
pinwork-cli --bench data 0xA5 --b | --bench --bench-adc --bench-adc-volts --bench-conversion-reads --bench-lpt1 --bench-lpt2 --bench-status
pinwork-cli --bench -- m | monitor
pinwork-cli --bench -- monitor --c |
pinwork-cli --v | --verbose --version
pinwork-cli --b | ! --bus-view
pinwork-cli --q | ! --quit-after
pinwork --b | --bench --bench-adc --bench-adc-volts --bench-conversion-reads --bench-lpt1 --bench-lpt2 --bench-status --bus-view
pinwork --trace-clock\s | access wall
pinwork --q | --quit-after
pinwork --bench --bench-adc=d | dead
pinwork --po |
pinwork --bench -- --b |
pinwork \s | ~ --bench --bus-view --direct-io --help --quit-after --trace --trace-clock --verbose --version
CASES

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all completions as expected"
