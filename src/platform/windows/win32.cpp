/*
 * Puts plain functions over integer handles and pointers in front of the Windows calls, and routes
 * otherwise unhandled exceptions to one handler. Installation leaves the handler and a stack top
 * in two file-level variables, which the filter reads when an exception arrives. The filter then
 * passes the exception on, or edits the thread's saved context so that it continues elsewhere.
 */
#include "platform/windows/win32.h"

#include <windows.h>

namespace platform::win32 {

namespace {

HANDLE toHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

FaultHandler faultHandler = nullptr;
void* resumeStack = nullptr;

LONG WINAPI unhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
  // Null before installation and after removal; the exception then takes its usual course.
  if (faultHandler == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  CONTEXT* context = pointers->ContextRecord;
  const void* frame = reinterpret_cast<const void*>(context->Rbp);
  const void* resumeAt = nullptr;
  std::int32_t answer = faultHandler(record->ExceptionCode, record->ExceptionAddress, frame, &resumeAt);
  if (answer == EXCEPTION_CONTINUE_SEARCH) return EXCEPTION_CONTINUE_SEARCH;
  // With resumeAt left null the context stays as it is, and the thread goes on from its saved
  // instruction.
  if (resumeAt != nullptr) {
    // As a call would leave it: 32 bytes of home space for the callee above
    // a null return address, on a 16-byte aligned stack of its own.
    auto top = reinterpret_cast<DWORD64>(resumeStack) - 32 - sizeof(void*);
    *reinterpret_cast<void**>(top) = nullptr;
    // For a resume stack top of 0x10000 this is 0xFFD8, 8 past a multiple of 16, as Rsp stands on
    // entry to a routine. The top itself must be a multiple of 16 for that to hold.
    context->Rsp = top;
    // Rcx carries the first argument in the Windows x64 convention, so resumeAt receives the frame
    // as its parameter.
    context->Rcx = reinterpret_cast<DWORD64>(frame);
    context->Rip = reinterpret_cast<DWORD64>(resumeAt);
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

std::intptr_t standardHandle(bool input) {
  return reinterpret_cast<std::intptr_t>(GetStdHandle(input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE));
}

bool readFile(std::intptr_t handle, void* buffer, std::uint32_t size, std::uint32_t* count,
              std::uint32_t* error) {
  DWORD done = 0;
  // At the end of a file ReadFile succeeds with no bytes, so the result is true with a count of 0.
  // *error is written only on failure.
  if (ReadFile(toHandle(handle), buffer, size, &done, nullptr)) {
    *count = done;
    return true;
  }
  *count = 0;
  *error = GetLastError();
  return false;
}

bool writeFile(std::intptr_t handle, const void* buffer, std::uint32_t size, std::uint32_t* count,
               std::uint32_t* error) {
  DWORD done = 0;
  if (WriteFile(toHandle(handle), buffer, size, &done, nullptr)) {
    *count = done;
    return true;
  }
  *count = 0;
  *error = GetLastError();
  return false;
}

bool isCharacterDevice(std::intptr_t handle) { return GetFileType(toHandle(handle)) == FILE_TYPE_CHAR; }

void exitProcess(std::uint32_t exitCode) { ExitProcess(exitCode); }

bool readMemory(const void* address, void* buffer, std::size_t size) {
  SIZE_T done = 0;
  // An unreadable address makes the call fail instead of faulting here; a partial copy counts as
  // failure too.
  return ReadProcessMemory(GetCurrentProcess(), address, buffer, size, &done) && done == size;
}

void imageRange(std::uintptr_t* base, std::uintptr_t* end, std::uintptr_t* linkedBase) {
  auto* module = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(module + dos->e_lfanew);
  *base = reinterpret_cast<std::uintptr_t>(module);
  *end = *base + nt->OptionalHeader.SizeOfImage;
  *linkedBase = nt->OptionalHeader.ImageBase;
}

bool findUnwindInfo(const void* address, std::uintptr_t* imageBase, std::uintptr_t* unwindInfo) {
  DWORD64 base = 0;
  RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(address), &base, nullptr);
  // Leaf routines may have no entry in the table. Both outputs are then left unwritten.
  if (function == nullptr) return false;
  *imageBase = base;
  *unwindInfo = base + function->UnwindData;
  return true;
}

void installUnhandledExceptionFilter(FaultHandler handler, void* resumeStackTop) {
  // Both variables are set before the filter is registered, so it cannot run with a handler but no
  // stack.
  faultHandler = handler;
  resumeStack = resumeStackTop;
  // Room on the thread's own stack for the system to deliver a stack
  // overflow to the filter at all.
  ULONG guarantee = 64 * 1024;
  // Applies to the calling thread only.
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(unhandledExceptionFilter);
}

void removeUnhandledExceptionFilter() {
  SetUnhandledExceptionFilter(nullptr);
  faultHandler = nullptr;
}

}  // namespace platform::win32
