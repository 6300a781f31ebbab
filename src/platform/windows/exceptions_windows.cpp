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
#if defined(_WIN64)
  const void* frame = reinterpret_cast<const void*>(context->Rbp);
#else
  const void* frame = reinterpret_cast<const void*>(context->Ebp);
#endif
  const void* resumeAt = nullptr;
  FilterAnswer answer = system::askFilter(record->ExceptionCode, record->ExceptionAddress, frame, &resumeAt);
  if (answer == FilterAnswer::continueSearch) return EXCEPTION_CONTINUE_SEARCH;
  if (resumeAt != nullptr) {
#if defined(_WIN64)
    // As a call would leave it: 32 bytes of home space for the callee above
    // a null return address, on a 16-byte aligned stack of its own.
    auto top = reinterpret_cast<DWORD64>(system::resumeStackTop()) - 32 - sizeof(void*);
    *reinterpret_cast<void**>(top) = nullptr;
    context->Rsp = top;
    context->Rcx = reinterpret_cast<DWORD64>(frame);
    context->Rip = reinterpret_cast<DWORD64>(resumeAt);
#else
    // As a cdecl call would leave it: the argument 16 bytes below the
    // aligned top, and below it a null return address.
    auto top = reinterpret_cast<DWORD>(system::resumeStackTop()) - 16;
    *reinterpret_cast<const void**>(top) = frame;
    top -= sizeof(void*);
    *reinterpret_cast<void**>(top) = nullptr;
    context->Esp = top;
    context->Eip = reinterpret_cast<DWORD>(resumeAt);
#endif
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
