// The part of exception delivery that every system shares: the installed
// filter, the stack that a resumed thread runs on, and raising an exception
// from code (the software extended type's) the way a processor would.
#include "platform/cpu.h"
#include "platform/exceptions.h"
#include "platform/os_shared.h"

namespace platform {

namespace {

ExceptionFilter installedFilter = nullptr;

// The filter's resume routine runs here, so that a stack overflow can be
// reported at all.
alignas(16) unsigned char resumeStack[64 * 1024];

}  // namespace

namespace system {

// Signal-safe.
FilterAnswer askFilter(std::uint32_t exceptionCode, const void* instruction, const void* frame,
                       const void** resumeAt) {
  *resumeAt = nullptr;
  if (installedFilter == nullptr) return FilterAnswer::continueSearch;
  ExceptionRecord record{exceptionCode, instruction};
  ThreadContext context{instruction, frame};
  FilterAnswer answer = installedFilter(record, context);
  if (answer == FilterAnswer::continueExecution && context.instructionPointer != instruction) {
    *resumeAt = context.instructionPointer;
  }
  return answer;
}

// Signal-safe.
void* resumeStackTop() {
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(resumeStack + sizeof resumeStack) &
                                 ~std::uintptr_t{15});
}

}  // namespace system

void raiseException(std::uint32_t code, const void* address, const void* frame) {
  const void* resumeAt = nullptr;
  if (system::askFilter(code, address, frame, &resumeAt) == FilterAnswer::continueSearch) {
    system::endUnhandled(code);
  }
  if (resumeAt == nullptr) return;
  auto* routine = reinterpret_cast<void (*)(const void*)>(const_cast<void*>(resumeAt));
  jumpOnStack(system::resumeStackTop(), routine, frame);
}

ExceptionFilter setExceptionFilter(ExceptionFilter filter) {
  ExceptionFilter previous = installedFilter;
  installedFilter = filter;
  if (filter == nullptr) {
    system::removeExceptionHandler();
  } else {
    system::installExceptionHandler();
  }
  return previous;
}

}  // namespace platform
