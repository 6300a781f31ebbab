#!/usr/bin/env bash
# Start-up: the calculator started many times in a row against a C program
# that does nothing (bench/empty_program.c), in an Italian user's
# environment (LANG=it_IT.UTF-8, LANGUAGE=it). Each round starts every
# program RUNS times in a row (bench/start_many.c, no shell between), in a
# rotating order; printed are the medians of the wall time and of the
# processor time per start (the started programs' own, user and system),
# and of each round's ratios to the empty program. On a busy machine the
# processor time wanders less. Then the instructions of one start of each,
# counted by callgrind (the dynamic loader's included), when valgrind is
# there: these do not wander at all.
# Usage: bench/startup.sh [rounds] [runs] [another calcomb to compare]
# (default 21 rounds of 200 runs; builds the bench preset).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-21}"
runs="${2:-200}"
before="${3:-}"

cmake --preset bench >/dev/null
cmake --build --preset bench -j2 >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '4\n5 3\n5\n' > "$work/session"
# Handed to the measured programs only (this shell would warn where no
# Italian locale is installed).
italian=(env -u LC_ALL -u LC_MESSAGES LANG=it_IT.UTF-8 LANGUAGE=it)

# name|input|program and arguments
programs=(
  "empty C program|/dev/null|build-bench/bench/empty_program"
  "calcomb --version|/dev/null|build-bench/calcomb --version"
  "calcomb, one calculation|$work/session|build-bench/calcomb"
  "calcomb --help (Italian)|/dev/null|build-bench/calcomb --help"
)
if [ -n "$before" ]; then
  programs+=("before: --version|/dev/null|$before --version" "before: one calculation|$work/session|$before")
fi
count=${#programs[@]}

for ((round = 0; round < rounds; ++round)); do
  for ((step = 0; step < count; ++step)); do
    i=$(((round + step) % count))
    IFS='|' read -r _ input command <<<"${programs[$i]}"
    # shellcheck disable=SC2086  # the command and its words
    "${italian[@]}" build-bench/bench/start_many "$runs" "$input" $command >>"$work/times.$i"
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The figures of column COLUMN (1: wall, 2: processor) for program I: per
# start in microseconds, median (min), and the paired ratio to the empty
# program, median (range).
figures() {
  local i="$1" column="$2" per_start ratios
  per_start="$(awk -v n="$runs" -v c="$column" '{ print $c / n / 1000 }' "$work/times.$i")"
  ratios="$(paste "$work/times.$i" "$work/times.0" | awk -v c="$column" '{ print $c / $(c + 2) }')"
  printf '%8.1f (%6.1f) %6.3f (%.2f-%.2f)' "$(median <<<"$per_start")" "$(sort -g <<<"$per_start" | head -1)" \
    "$(median <<<"$ratios")" "$(sort -g <<<"$ratios" | head -1)" "$(sort -g <<<"$ratios" | tail -1)"
}
echo "$rounds rounds of $runs starts each; microseconds per start, median (min); ratio to the empty program, median (range)"
printf '%-30s %-35s %s\n' "program" "wall" "processor"
for ((i = 0; i < count; ++i)); do
  IFS='|' read -r name _ _ <<<"${programs[$i]}"
  printf '%-30s %-35s %s\n' "$name" "$(figures "$i" 1)" "$(figures "$i" 2)"
done

if command -v valgrind >/dev/null; then
  echo
  printf '%-30s %12s %8s\n' "program" "instructions" "/ empty"
  empty=""
  for ((i = 0; i < count; ++i)); do
    IFS='|' read -r name input command <<<"${programs[$i]}"
    # shellcheck disable=SC2086
    counted="$("${italian[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null $command <"$input" 2>&1 >/dev/null |
      sed -n 's/.*Collected : *\([0-9]*\).*/\1/p')"
    empty="${empty:-$counted}"
    printf '%-30s %12s %8s\n' "$name" "$counted" "$(awk -v a="$counted" -v b="$empty" 'BEGIN { printf "%.4f", a / b }')"
  done
fi
