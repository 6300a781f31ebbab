#!/usr/bin/env bash
# How often the reader of each program's output had to wait for it: the
# downstream `cat`'s voluntary context switches, for the four programs of
# bench/host_floor.sh on the same session through the same pipes. A reader
# that finds the pipe empty sleeps, and the next write has to wake it: a
# cost the writer pays in its own system call, which a program that works
# between its writes meets far more often than a floor that only writes.
# Usage: bench/reader_sleeps.sh [calculations | session file] [runs]
# (default 20,000 calculations, 5 runs; needs the bench and wasm presets built).
set -euo pipefail
cd "$(dirname "$0")/.."
session="${1:-20000}"
runs="${2:-5}"
[ -f build-wasm/calcomb.mjs ] && [ -x build-bench/bench/write_floor ] || { echo "build the bench and wasm presets first"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -f "$session" ]; then cp "$session" "$work/input"; else bench/make_session.sh "$session" > "$work/input"; fi
./build-bench/calcomb < "$work/input" > "$work/transcript" || true

source bench/floor_programs.sh
printf '%-13s %s\n' "" "the reader's sleeps, each run (then their median), $(wc -l < "$work/transcript") writes a run"
for entry in "${floor_programs[@]}"; do
  IFS='|' read -r name input command <<< "$entry"
  counts=()
  for ((run = 0; run < runs; run++)); do
    bash -c "cat '$work/$input' | $command | /usr/bin/time -f '%w' -o '$work/sleeps' cat > /dev/null" || true
    counts+=("$(cat "$work/sleeps")")
  done
  median="$(printf '%s\n' "${counts[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
  printf '%-13s %s (%s)\n' "$name" "${counts[*]}" "$median"
done
