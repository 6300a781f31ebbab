// WebAssembly has no signals: the only exceptions raised inside the module
// are the software extended type's, which go to the filter through
// raiseException. A trap of the engine itself (memory out of bounds,
// unreachable, the engine's own stack exhausted) ends the module at once;
// the host hands it back in, below.
#include <wasi/api.h>

#include "platform/exceptions.h"
#include "platform/os_shared.h"

namespace platform::system {

void installExceptionHandler() {}
void removeExceptionHandler() {}

// As the system ends a process with an exception nobody handles: with the
// code, of which the host keeps the low eight bits.
void endUnhandled(std::uint32_t exceptionCode) { __wasi_proc_exit(exceptionCode); }

}  // namespace platform::system

namespace platform {

// The host's way in after a trap of the engine itself: the exception as the
// table knows it, at the byte offset in the module where the engine
// trapped, raised like any exception on a fresh stack the host has set.
// The run ends there.
extern "C" __attribute__((export_name("calcomb_exception"))) void calcombException(std::uint32_t code,
                                                                                  std::uint32_t offset) {
  raiseException(code, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset)), nullptr);
  system::endUnhandled(code);  // the filter let the thread go on: nothing to go on with
}

}  // namespace platform
