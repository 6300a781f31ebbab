// The software extended type's fast layer against its exact routines
// (fast_layer_checks.h) as a plain program, for the WebAssembly module,
// which has no GoogleTest: one line a check, exit code 1 on any mismatch.
// tools/run-tests runs it under Node.
#include <cstdio>

#include "platform/fast_layer_checks.h"

int main() {
  long failures = 0;
  for (const fast_layer_checks::Check& check : fast_layer_checks::kChecks) {
    fast_layer_checks::Tally tally{check.name};
    platform::soft::controlWord = fast_layer_checks::kRunWord;
    check.run(tally);
    const bool passed = tally.failures == 0 && tally.taken > 0;
    std::printf("%s %s: %ld taken, %ld mismatches\n", passed ? "ok    " : "FAILED", check.name, tally.taken,
                tally.failures);
    failures += passed ? 0 : 1;
  }
  return failures == 0 ? 0 : 1;
}
