# The four programs that bench/host_floor.sh and bench/reader_sleeps.sh run
# on one session, as "name|standard input|command": the module under Node and
# its floor, the native program and its floor. Each program's input is the
# session ("input") or the native program's transcript of it ("transcript").
# Sourced from the project's root.
# shellcheck shell=bash
floor_programs=(
  "module|input|node build-wasm/calcomb.mjs"
  "node-floor|transcript|node build-bench/bench/write_floor.mjs"
  "native|input|./build-bench/calcomb"
  "native-floor|transcript|./build-bench/bench/write_floor"
)
