// Processor exceptions arrive at the process's unhandled-exception filter with
// their Windows codes, which are the codes of the exception table itself.
#include "platform/cpu.h"
#include "platform/exceptions.h"
#include "platform/os.h"
#include "platform/windows/win32.h"

namespace platform {

namespace {

// The filter's resume routine runs here, so that a stack overflow can be
// reported at all.
alignas(16) unsigned char resumeStack[64 * 1024];

ExceptionFilter installedFilter = nullptr;

void* resumeStackTop() {
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(resumeStack + sizeof resumeStack) &
                                 ~std::uintptr_t{15});
}

std::int32_t onException(std::uint32_t code, const void* instruction, const void* frame, const void** resumeAt) {
  ExceptionRecord record{code, instruction};
  ExceptionContext context{instruction, frame};
  ExceptionPointers pointers{&record, &context};
  std::int32_t answer = installedFilter ? installedFilter(&pointers) : EXCEPTION_CONTINUE_SEARCH;
  if (answer != EXCEPTION_CONTINUE_SEARCH && context.instructionPointer != instruction) {
    *resumeAt = context.instructionPointer;
  }
  return answer;
}

}  // namespace

void RaiseException(std::uint32_t exceptionCode, const void* address, const void* frame) {
  const void* resumeAt = nullptr;
  if (onException(exceptionCode, address, frame, &resumeAt) == EXCEPTION_CONTINUE_SEARCH) {
    ExitProcess(exceptionCode);  // unhandled: the system ends such a process with the code
  }
  if (resumeAt == nullptr) return;
  auto* routine = reinterpret_cast<void (*)(const void*)>(const_cast<void*>(resumeAt));
  jumpOnStack(resumeStackTop(), routine, frame);
}

ExceptionFilter SetUnhandledExceptionFilter(ExceptionFilter filter) {
  ExceptionFilter previous = installedFilter;
  installedFilter = filter;
  if (filter == nullptr) {
    win32::removeUnhandledExceptionFilter();
  } else {
    win32::installUnhandledExceptionFilter(onException, resumeStackTop());
  }
  return previous;
}

}  // namespace platform
