#!/usr/bin/env bash
# Runs the benchmarks and prints the figures that matter side by side: each ratio from two
# benchmarks of one run (random interleaving, median of the repetitions), so that it holds
# on a busy machine; and the CLI's tick, with and without the trace, timed from the outside
# (runs of 200000 ticks, in turn with the bare cycle and in turn with traced runs, the median
# of 7 each; PINWORK_OUTSIDE_RUNS sets how many).
#
# Usage: scripts/bench-ratios.sh [--qemu] [BUILD_DIR]     (default: build/default)
#   --qemu   also boot the emulated PC for the ppdev figures (scripts/qemu-bench.sh)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
qemu=0
if [[ "${1:-}" == --qemu ]]; then qemu=1; shift; fi
build="${1:-$root/build/default}"
bin="$build/bin"
reps="${PINWORK_BENCH_REPETITIONS:-10}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen

# run NAME PROGRAM [ARG...]: the program's benchmarks as JSON in $tmp/NAME.json. Options
# given after PROGRAM come last and win.
run() {
  local name="$1" program="$2"
  shift 2
  [[ -x "$program" ]] || { echo "  (no $program: not built)"; return 0; }
  "$program" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true \
    --benchmark_out="$tmp/$name.json" --benchmark_out_format=json "$@" \
    >/dev/null 2>"$tmp/$name.err" ||
    { echo "  ($program failed: $(tail -n 1 "$tmp/$name.err"))"; return 0; }
}

# seconds NAME BENCHMARK FIELD: the median of FIELD (a counter in seconds, or real_time)
# for BENCHMARK in $tmp/NAME.json, in seconds; nothing when it is not there.
seconds() {
  [[ -f "$tmp/$1.json" ]] || return 0
  jq -r --arg name "$2" --arg field "$3" '
    .benchmarks[]
    | select(.run_name == $name and .aggregate_name == "median" and has($field))
    | if ($field | endswith("_time"))
      then .[$field] * ({"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[.time_unit])
      else .[$field] end' "$tmp/$1.json"
}

# ratio WHAT GOAL NUM DEN: one line of the table.
ratio() {
  local what="$1" goal="$2" num="$3" den="$4"
  if [[ -z "$num" || -z "$den" ]]; then
    printf '  %-66s %10s   goal %s\n' "$what" "n/a" "$goal"
  else
    awk -v w="$what" -v g="$goal" -v n="$num" -v d="$den" \
      'BEGIN { printf "  %-66s %9.2fx   goal %s   (%.3g s / %.3g s)\n", w, n / d, g, n, d }'
  fi
}

# absolute WHAT GOAL SECONDS: a time in microseconds.
absolute() {
  local what="$1" goal="$2" s="$3"
  if [[ -z "$s" ]]; then
    printf '  %-66s %10s   goal %s\n' "$what" "n/a" "$goal"
  else
    awk -v w="$what" -v g="$goal" -v s="$s" \
      'BEGIN { printf "  %-66s %8.2f us   goal %s\n", w, s * 1e6, g }'
  fi
}

echo "running the benchmarks ($reps repetitions each) ..."
run cli "$bin/cli_benchmarks"
run tick "$bin/tick_benchmarks"
run trace "$bin/trace_benchmarks"
# Each start is a whole process: the two starts, 15 repetitions each; and their ratio from
# starts made in turn, one repetition (it runs for 5 s of its own).
run startup "$bin/startup_benchmarks" --benchmark_repetitions=15 \
  --benchmark_filter='BM_Startup(Pinwork|BareQt)/'
run startup_ratio "$bin/startup_benchmarks" --benchmark_repetitions=1 \
  --benchmark_report_aggregates_only=false --benchmark_filter='BM_StartupRatio'

# per_tick [ENGINE_OPTION...]: seconds per tick of the whole pinwork-cli process, timed
# from the outside as a person measures it, ticks many.
per_tick() {
  [[ -x "$bin/pinwork-cli" ]] || return 0
  local count=200000 start end
  start=$(date +%s%N)
  "$bin/pinwork-cli" --bench "$@" monitor --interval 0 --count "$count" >/dev/null || return 0
  end=$(date +%s%N)
  awk -v t=$((end - start)) -v n="$count" 'BEGIN { printf "%.6g", t * 1e-9 / n }'
}
# median FILE: the median of the numbers in FILE, one a line.
median() {
  sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
# bare_cycle: seconds of one bare converter cycle (the benchmark run alone, briefly).
bare_cycle() {
  [[ -x "$bin/cli_benchmarks" ]] || return 0
  "$bin/cli_benchmarks" --benchmark_filter='^BM_BareConverterCycle$' --benchmark_min_time=0.2 \
    --benchmark_format=json 2>/dev/null | jq -r '.benchmarks[0].per_tick // empty'
}
# Each ratio from runs made in turn, so that a change in the machine's load weighs on both
# sides: the bare cycle with pinwork-cli; pinwork-cli without and with the trace (each trace
# into a new file, on the disk before the next run is timed). Medians of the runs.
runs=${PINWORK_OUTSIDE_RUNS:-7}
: >"$tmp/bare" && : >"$tmp/plain" && : >"$tmp/outside" && : >"$tmp/traced"
for ((i = 0; i < runs; i++)); do
  bare_cycle >>"$tmp/bare"
  per_tick >>"$tmp/plain" && echo >>"$tmp/plain"
done
for ((i = 0; i < runs; i++)); do
  per_tick >>"$tmp/outside" && echo >>"$tmp/outside"
  rm -f "$tmp/run.vcd"
  per_tick --trace "$tmp/run.vcd" >>"$tmp/traced" && echo >>"$tmp/traced"
  rm -f "$tmp/run.vcd" && sync
done
plain="$(median "$tmp/plain")"
outside="$(median "$tmp/outside")"
traced="$(median "$tmp/traced")"
bare_in_turn="$(median "$tmp/bare")"

bare="$(seconds cli BM_BareConverterCycle per_tick)"
echo
echo "figures (median of $reps):"
ratio "CLI tick / bare converter cycle (in-process monitor)" "<= 1.25x" \
  "$(seconds cli BM_CliMonitor/0 per_tick)" "$bare"
ratio "CLI tick / bare converter cycle (pinwork-cli > /dev/null, in turn)" "<= 1.25x" \
  "$plain" "$bare_in_turn"
ratio "CLI tick with the trace on / off (in-process, trace to a file)" "<= 1.5x" \
  "$(seconds trace BM_CliTick/traced:1 real_time)" "$(seconds trace BM_CliTick/traced:0 real_time)"
ratio "CLI tick with the trace on / off (pinwork-cli, trace to a file)" "<= 1.5x" \
  "$traced" "$outside"
absolute "CLI row, formatted (text)" "-" "$(seconds cli BM_MonitorRowFormat/0 real_time)"
absolute "CLI row, formatted and written (text)" "-" "$(seconds cli BM_MonitorRowPrint/0 real_time)"
absolute "converter-mode tick with the operator panel (offscreen)" "<= 1.5 us" \
  "$(seconds tick BM_ConverterModeTick real_time)"
ratio "first panel shown / bare Qt program with the same panel files" "<= 1.15x" \
  "$(seconds startup BM_StartupPinwork/real_time real_time)" \
  "$(seconds startup BM_StartupBareQt/real_time real_time)"
if [[ -f "$tmp/startup_ratio.json" ]]; then
  jq -r '.benchmarks[] | select(.run_name | startswith("BM_StartupRatio"))
    | "  \("first panel shown / bare Qt, starts in turn (\(.iterations) of each)" | .[0:66] + (" " * (66 - length)))  \(.ratio * 100 | round / 100)x   goal <= 1.15x   (\(.pinwork_ms * 10 | round / 10) ms / \(.bare_qt_ms * 10 | round / 10) ms)"' \
    "$tmp/startup_ratio.json" | head -n 1
fi

if ((qemu)); then
  echo
  echo "ppdev in the emulated PC:"
  "$root/scripts/qemu-bench.sh" "$build" | grep '^PINWORK-FIGURE' | sed 's/^PINWORK-FIGURE /  /'
fi
