#!/usr/bin/env bash
# Times a scripted session of 100,000 calculations piped through the
# calculator, beside a stand-in that makes the same reads and writes with no
# work, and, when the wasm preset has been built, through the WebAssembly
# module under Node on the same pipes (its transcript checked against the
# native one). Usage: bench/session.sh [calculations]   (builds the bench preset)
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-100000}"
runs=5

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bench/make_session.sh "$count" > "$work/input"

./build-bench/calcomb < "$work/input" > "$work/transcript"
lines=$(wc -l < "$work/transcript")

best() {
  local best_time="" t
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    t=$(( (end - start) / 1000000 ))
    if [[ -z "$best_time" || "$t" -lt "$best_time" ]]; then best_time="$t"; fi
  done
  echo "$best_time"
}

calc_ms=$(best bash -c "cat '$work/input' | ./build-bench/calcomb | cat > /dev/null")
base_ms=$(best bash -c "cat '$work/input' | ./build-bench/bench/replay_session '$work/transcript' $(wc -c < "$work/input") | cat > /dev/null")

echo "calculations:      $count ($lines output lines, $(wc -c < "$work/input") input bytes)"
echo "calcomb:           ${calc_ms} ms (best of $runs)"
echo "same I/O, no work: ${base_ms} ms (best of $runs)"
awk -v a="$calc_ms" -v b="$base_ms" 'BEGIN { printf "ratio:             %.2f\n", a / b }'

if [ -f build-wasm/calcomb.mjs ]; then
  node build-wasm/calcomb.mjs < "$work/input" > "$work/wasm-transcript"
  cmp -s "$work/transcript" "$work/wasm-transcript" || { echo "the module's transcript differs"; exit 1; }
  wasm_ms=$(best bash -c "cat '$work/input' | node build-wasm/calcomb.mjs | cat > /dev/null")
  echo "under Node:        ${wasm_ms} ms (best of $runs; the same transcript)"
  awk -v a="$wasm_ms" -v b="$calc_ms" 'BEGIN { printf "Node / native:     %.2f\n", a / b }'
  echo "module:            $(stat -c %s build-wasm/calcomb.wasm) bytes ($(gzip -9c build-wasm/calcomb.wasm | wc -c) gzipped)"
fi
