#!/usr/bin/env bash
# Two builds of the native program on one session, against the native
# floor (bench/write_floor.c writing the transcript back one line per
# write), through the pipes of bench/session.sh: paired, interleaved rounds
# (each round runs all three, in a rotating order), medians of wall and
# processor time (the program's own, from /usr/bin/time) and of each round's
# ratios. For what a change of build costs: BEFORE and AFTER are two
# programs, built with the bench preset from two trees; the floor is this
# tree's. Both must write the same transcript.
# Usage: bench/native_pair.sh BEFORE AFTER [calculations | session file] [rounds]
# (default 100,000 calculations, 21 rounds; builds the bench preset).
set -euo pipefail
cd "$(dirname "$0")/.."
before="$(realpath "$1")"
after="$(realpath "$2")"
session="${3:-100000}"
rounds="${4:-21}"

cmake --preset bench >/dev/null
cmake --build --preset bench -j2 >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -f "$session" ]; then cp "$session" "$work/input"; else bench/make_session.sh "$session" > "$work/input"; fi

"$before" < "$work/input" > "$work/transcript" || true
"$after" < "$work/input" > "$work/after" || true
cmp -s "$work/transcript" "$work/after" || { echo "the two programs' transcripts differ"; exit 1; }
floor="$PWD/build-bench/bench/write_floor"
"$floor" < "$work/transcript" > "$work/floor"
cmp -s "$work/transcript" "$work/floor" || { echo "the floor's output differs from the transcript"; exit 1; }

# name, standard input, command
programs=("before|input|$before" "after|input|$after" "floor|transcript|$floor")
count=${#programs[@]}
: > "$work/times"
for ((round = 0; round < rounds; round++)); do
  for ((i = 0; i < count; i++)); do
    IFS='|' read -r name input command <<< "${programs[(round + i) % count]}"
    start=$(date +%s%N)
    bash -c "cat '$work/$input' | /usr/bin/time -f '%U %S' -o '$work/cpu' '$command' | cat > /dev/null" || true
    end=$(date +%s%N)
    read -r user system < "$work/cpu"
    echo "$round $name $(( (end - start) / 1000 )) $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1e6 }')" >> "$work/times"
  done
done

echo "session: $(grep -c . "$work/input") input lines, $(wc -l < "$work/transcript") output lines; $rounds paired rounds"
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
    split("before after floor", names, " ")
    printf "%-14s %22s %22s\n", "", "wall ms: median (min)", "cpu ms: median (min)"
    for (p = 1; p <= 3; p++) {
      for (r = 1; r <= rounds; r++) { w[r] = wall[names[p], r]; c[r] = cpu[names[p], r] }
      printf "%-14s %14.0f (%5.0f) %14.0f (%5.0f)\n", names[p], median(w, rounds), low(w, rounds), median(c, rounds), low(c, rounds)
    }
    printf "%-14s %27s %27s\n", "paired ratios", "wall: median (range)", "cpu: median (range)"
    split("after/before before/floor after/floor", ratios, " ")
    for (q = 1; q <= 3; q++) {
      split(ratios[q], pair, "/")
      for (r = 1; r <= rounds; r++) {
        w[r] = wall[pair[1], r] / wall[pair[2], r]
        c[r] = cpu[pair[2], r] > 0 ? cpu[pair[1], r] / cpu[pair[2], r] : 0
      }
      printf "%-14s %12.3f (%.2f-%.2f) %14.3f (%.2f-%.2f)\n", ratios[q], median(w, rounds), low(w, rounds), high(w, rounds), median(c, rounds), low(c, rounds), high(c, rounds)
    }
  }
' "$work/times"
