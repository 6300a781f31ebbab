// The OS layer over the Windows calls themselves.
#include <windows.h>

#include "platform/os.h"
#include "platform/os_shared.h"

namespace platform {

namespace {

HANDLE toHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

namespace system {

bool read(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* count, ErrorCode* error) {
  DWORD done = 0;
  if (ReadFile(toHandle(handle), buffer, size, &done, nullptr)) {
    *count = done;
    return true;
  }
  *count = 0;
  *error = GetLastError();
  return false;
}

bool write(Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* count, ErrorCode* error) {
  DWORD done = 0;
  if (WriteFile(toHandle(handle), buffer, size, &done, nullptr)) {
    *count = done;
    return true;
  }
  *count = 0;
  *error = GetLastError();
  return false;
}

void wait(Handle, bool) {}  // reads and writes never answer "would block" here

Retry retryAfter(ErrorCode) { return Retry::never; }

void exit(std::uint32_t exitCode) { ExitProcess(exitCode); }

// A PE file's code addresses start at the base it was linked for, not at 0
// as an ELF file's do: the address in the file is what addr2line takes.
ImageRange findImage() {
  auto* module = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(module + dos->e_lfanew);
  auto base = reinterpret_cast<std::uintptr_t>(module);
  return {base, base + nt->OptionalHeader.SizeOfImage, nt->OptionalHeader.ImageBase};
}

}  // namespace system

Handle standardHandle(StandardStream which) {
  DWORD name = which == StandardStream::input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE;
  return reinterpret_cast<Handle>(GetStdHandle(name));
}

bool isBrokenPipe(ErrorCode error) { return error == ERROR_BROKEN_PIPE; }

// The codes the runtime's grouping was made for: ERROR_WRITE_PROTECT (19) to
// ERROR_GEN_FAILURE (31) are device errors; sharing violations, a directory
// not empty and a file already there are of the access kind.
std::uint32_t deviceErrorNumber(ErrorCode error) {
  return error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE ? error : 0;
}

bool isAccessError(ErrorCode error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_DIR_NOT_EMPTY || error == ERROR_ALREADY_EXISTS;
}

bool isCharacterDevice(Handle handle) { return GetFileType(toHandle(handle)) == FILE_TYPE_CHAR; }

bool readMemory(const void* address, void* buffer, std::size_t size) {
  SIZE_T done = 0;
  return ReadProcessMemory(GetCurrentProcess(), address, buffer, size, &done) && done == size;
}

// Nothing to do: Windows has no signal for a pipe whose reader has gone; the
// write fails with an error.
void ignoreBrokenPipeSignal() {}

}  // namespace platform
