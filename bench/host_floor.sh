#!/usr/bin/env bash
# The module under Node against Node's floor, beside the native program
# against the native floor, on one session: four programs, timed in paired,
# interleaved runs (each round runs all four, in a rotating order), medians
# of the times and of each round's ratios. The floors write the native
# program's transcript back one line per write (bench/write_floor.c).
# Wall time is what counts; the processor time of each program (user and
# system, Node's own threads included) is given too, since on a busy machine
# it wanders less.
# Usage: bench/host_floor.sh [calculations | session file] [rounds]
# (default 100,000 calculations, 11 rounds; builds the bench preset, needs the
# wasm preset built).
set -euo pipefail
cd "$(dirname "$0")/.."
session="${1:-100000}"
rounds="${2:-11}"

[ -f build-wasm/calcomb.mjs ] || { echo "build the wasm preset first"; exit 1; }
cmake --preset bench >/dev/null
cmake --build --preset bench -j2 >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -f "$session" ]; then cp "$session" "$work/input"; else bench/make_session.sh "$session" > "$work/input"; fi

./build-bench/calcomb < "$work/input" > "$work/transcript" || true
node build-wasm/calcomb.mjs < "$work/input" > "$work/module" || true
cmp -s "$work/transcript" "$work/module" || { echo "the module's transcript differs from the native one"; exit 1; }
node build-bench/bench/write_floor.mjs < "$work/transcript" > "$work/floor"
cmp -s "$work/transcript" "$work/floor" || { echo "the floor's output differs from the transcript"; exit 1; }

source bench/floor_programs.sh
count=${#floor_programs[@]}
: > "$work/times"
for ((round = 0; round < rounds; round++)); do
  for ((i = 0; i < count; i++)); do
    IFS='|' read -r name input command <<< "${floor_programs[(round + i) % count]}"
    start=$(date +%s%N)
    bash -c "cat '$work/$input' | /usr/bin/time -f '%U %S' -o '$work/cpu' $command | cat > /dev/null" || true
    end=$(date +%s%N)
    read -r user system < "$work/cpu"
    echo "$round $name $(( (end - start) / 1000 )) $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1e6 }')" >> "$work/times"
  done
done

echo "session: $(grep -c . "$work/input") input lines, $(wc -l < "$work/transcript") output lines," \
     "$(wc -c < "$work/transcript") bytes; $rounds paired rounds"
awk '
  function median(list, n,   i, j, t, sorted) {
    for (i = 1; i <= n; i++) sorted[i] = list[i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
      t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
    }
    return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
  }
  function low(list, n,   i, m) { m = list[1]; for (i = 2; i <= n; i++) if (list[i] < m) m = list[i]; return m }
  function high(list, n,   i, m) { m = list[1]; for (i = 2; i <= n; i++) if (list[i] > m) m = list[i]; return m }
  { wall[$2, $1 + 1] = $3 / 1000; cpu[$2, $1 + 1] = $4 / 1000; if ($1 + 1 > rounds) rounds = $1 + 1 }
  END {
    split("module node-floor native native-floor", names, " ")
    printf "%-13s %22s %22s\n", "", "wall ms: median (min)", "cpu ms: median (min)"
    for (p = 1; p <= 4; p++) {
      for (r = 1; r <= rounds; r++) { w[r] = wall[names[p], r]; c[r] = cpu[names[p], r] }
      printf "%-13s %14.0f (%5.0f) %14.0f (%5.0f)\n", names[p], median(w, rounds), low(w, rounds), median(c, rounds), low(c, rounds)
    }
    printf "%-24s %27s %27s\n", "paired ratios", "wall: median (range)", "cpu: median (range)"
    split("module/node-floor native/native-floor node-floor/native-floor module/native", ratios, " ")
    for (q = 1; q <= 4; q++) {
      split(ratios[q], pair, "/")
      for (r = 1; r <= rounds; r++) {
        w[r] = wall[pair[1], r] / wall[pair[2], r]
        c[r] = cpu[pair[2], r] > 0 ? cpu[pair[1], r] / cpu[pair[2], r] : 0
      }
      printf "%-24s %12.2f (%.2f-%.2f) %14.2f (%.2f-%.2f)\n", ratios[q], median(w, rounds), low(w, rounds), high(w, rounds), median(c, rounds), low(c, rounds), high(c, rounds)
    }
  }
' "$work/times"
echo "module: $(stat -c %s build-wasm/calcomb.wasm) bytes"
