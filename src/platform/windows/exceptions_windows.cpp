// Processor exceptions arrive at the process's unhandled-exception filter
// with their Windows codes, which are the codes of the exception table
// itself.
#include <windows.h>

#include "platform/exceptions.h"
#include "platform/os_shared.h"

namespace platform {

namespace {

LONG WINAPI unhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
  EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  CONTEXT* context = pointers->ContextRecord;
  const void* frame = reinterpret_cast<const void*>(context->Rbp);
  const void* resumeAt = nullptr;
  FilterAnswer answer = system::askFilter(record->ExceptionCode, record->ExceptionAddress, frame, &resumeAt);
  if (answer == FilterAnswer::continueSearch) return EXCEPTION_CONTINUE_SEARCH;
  if (resumeAt != nullptr) {
    // As a call would leave it: 32 bytes of home space for the callee above
    // a null return address, on a 16-byte aligned stack of its own.
    auto top = reinterpret_cast<DWORD64>(system::resumeStackTop()) - 32 - sizeof(void*);
    *reinterpret_cast<void**>(top) = nullptr;
    context->Rsp = top;
    context->Rcx = reinterpret_cast<DWORD64>(frame);
    context->Rip = reinterpret_cast<DWORD64>(resumeAt);
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

namespace system {

void installExceptionHandler() {
  // Room on the thread's own stack for the system to deliver a stack
  // overflow to the filter at all.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(unhandledExceptionFilter);
}

void removeExceptionHandler() { SetUnhandledExceptionFilter(nullptr); }

// The system ends a process whose exception nobody handles with its code.
void endUnhandled(std::uint32_t exceptionCode) { ExitProcess(exceptionCode); }

}  // namespace system

}  // namespace platform
