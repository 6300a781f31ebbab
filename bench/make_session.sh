#!/usr/bin/env bash
# Writes a scripted session of N calculations (default 100,000) to standard
# output: every calculation and a spread of sizes, all within range (no
# overflow), so that each of them runs to its result line. Fixed seed: the
# same session every time. Usage: bench/make_session.sh [calculations]
set -euo pipefail
awk -v count="${1:-100000}" 'BEGIN {
  srand(20261215);
  for (i = 0; i < count; i++) {
    c = i % 4 + 1;
    if (c == 1) { n = int(rand() * 171); k = int(rand() * (n + 1)); print c; print n " " k }
    if (c == 2) { n = int(rand() * 41) - 20; k = int(rand() * 60); print c; print n " " k }
    if (c == 3) { n = int(rand() * 171); print c; print n }
    if (c == 4) { n = int(rand() * 61); k = int(rand() * (n + 1)); print c; print n " " k }
    print (i + 1 < count) ? 0 : 5;
  }
}'
