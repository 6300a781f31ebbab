// Starts the runtime as the program does, then faults as its one argument
// says ("store-overflow", "null-read", ...), in the outermost routine. The
// end-to-end tests run it to see each processor fault become its report on
// every system, the ones they reach only through a runner among them.
#include "platform/frames.h"
#include "runtime/faults.h"
#include "runtime/startup.h"

namespace {
trap_faults::Fault chosen = nullptr;
}

int main(int argc, char** argv) {
  if (argc != 2 || (chosen = trap_faults::faultNamed(argv[1])) == nullptr) return 2;
  runtime::startRuntime();
  platform::callWithEmptyFrameChain(chosen);
}
