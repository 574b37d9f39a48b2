#!/usr/bin/env bash
# What --publish costs pinwork-cli monitor per row: `monitor --interval 0` against the same
# with `--publish` to a private mosquitto on 127.0.0.1 (one subscriber taking every row), in
# turn, in one run of this script. The time per row is the run's own: the time of its last
# row over the rows, as the run itself stamps it, so what is measured is what publishing adds
# to the ticks (the rows leave by threads of their own). The time until the broker has
# acknowledged every row is given beside it. Each publishing run keeps all its rows
# (--publish-buffer ROWS) and must end with status 0: every row delivered, none dropped.
#
# Usage: scripts/bench-publish.sh [BUILD_DIR] [ROWS] [ROUNDS]
#   defaults: build/default, 200000 rows, 7 rounds; the figure is the median of the rounds.
# Exit status 1 when a ratio is above 1.3.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/default}"
rows="${2:-200000}"
rounds="${3:-7}"
cli="$build/bin/pinwork-cli"
[[ -x $cli ]] || { echo "no $cli: build it first" >&2; exit 2; }
PATH=$PATH:/usr/sbin
command -v mosquitto >/dev/null && command -v mosquitto_sub >/dev/null ||
    { echo "mosquitto and mosquitto_sub are needed (scripts/setup.sh --test)" >&2; exit 2; }
tmp="$(mktemp -d)"
broker="" sub=""
trap '[ -n "$sub" ] && kill $sub 2>/dev/null; [ -n "$broker" ] && kill $broker 2>/dev/null; rm -rf "$tmp"' EXIT

for ((try = 0; try < 20; try++)); do
    port=$((20000 + RANDOM % 40000))
    printf 'listener %s 127.0.0.1\nallow_anonymous true\nuser %s\nmax_queued_messages 0\n' \
        "$port" "$(id -un)" > "$tmp/broker.conf"
    mosquitto -c "$tmp/broker.conf" > "$tmp/broker.log" 2>&1 &
    broker=$!
    sleep 0.3
    kill -0 "$broker" 2>/dev/null && break
    broker=""
done
[ -n "$broker" ] || { echo "mosquitto did not start: $(tail -n 3 "$tmp/broker.log")" >&2; exit 2; }
mosquitto_sub -h 127.0.0.1 -p "$port" -t bench/rows -q 1 > /dev/null &
sub=$!
sleep 0.2

# The time of the last row of a run, in seconds (its first column, or time_s).
last_time() {
    sed -n '$ s/^{"time_s":\([0-9.]*\),.*/\1/p; $ s/^ *\([0-9.]*\) .*/\1/p' "$1"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

verdict=0
for format in text json; do
    : > "$tmp/plain.times"; : > "$tmp/publish.times"; : > "$tmp/acked.times"
    for ((r = 0; r < rounds; r++)); do
        "$cli" --bench --format "$format" monitor --interval 0 --count "$rows" > "$tmp/out"
        last_time "$tmp/out" >> "$tmp/plain.times"
        start=$(date +%s.%N)
        "$cli" --bench --format "$format" monitor --interval 0 --count "$rows" \
            --publish "mqtt://127.0.0.1:$port/bench/rows" --publish-buffer "$rows" \
            --publish-wait 120 > "$tmp/out" 2> "$tmp/err" ||
            { echo "a publishing run failed: $(cat "$tmp/err")" >&2; exit 1; }
        end=$(date +%s.%N)
        last_time "$tmp/out" >> "$tmp/publish.times"
        awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' >> "$tmp/acked.times"
    done
    plain=$(median < "$tmp/plain.times")
    publish=$(median < "$tmp/publish.times")
    acked=$(median < "$tmp/acked.times")
    awk -v f="$format" -v n="$rows" -v p="$plain" -v q="$publish" -v a="$acked" 'BEGIN {
        printf "%-5s monitor --interval 0:            %6.3f us/row\n", f, p * 1e6 / n
        printf "%-5s monitor --interval 0 --publish:  %6.3f us/row   ratio %.2f (at most 1.30)", f, q * 1e6 / n, q / p
        printf "   every row acknowledged after %.2f s, %.1f us/row\n", a, a * 1e6 / n
        exit q / p > 1.3 ? 1 : 0 }' || verdict=1
done
echo "($rows rows a run, median of $rounds runs each, in turn; load average: $(cut -d' ' -f1-3 /proc/loadavg))"
exit $verdict
