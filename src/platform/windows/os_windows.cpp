// The OS layer over the Windows calls themselves (through win32.h).
#include "platform/os.h"

#include "platform/windows/win32.h"

namespace platform {

const std::uint32_t ERROR_BROKEN_PIPE = 109;

namespace {

constexpr std::uint32_t kErrorWriteProtect = 19;
constexpr std::uint32_t kErrorGenFailure = 31;
constexpr std::uint32_t kErrorSharingViolation = 32;
constexpr std::uint32_t kErrorDirNotEmpty = 145;
constexpr std::uint32_t kErrorAlreadyExists = 183;

std::uint32_t lastError = 0;
std::uintptr_t imageBase = 0;
std::uintptr_t imageEnd = 0;
std::uintptr_t linkedBase = 0;

void noWait(Handle, bool) {}  // Windows reads and writes never answer "would block"

IoFunctions io{win32::readFile, win32::writeFile, noWait};
ExitFn exitHook = nullptr;

}  // namespace

Handle GetStdHandle(std::uint32_t which) { return win32::standardHandle(which == STD_INPUT_HANDLE); }

bool ReadFile(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  std::uint32_t error = 0;
  if (io.read(handle, buffer, size, bytesRead, &error)) return true;
  lastError = error;
  *bytesRead = 0;
  return false;
}

bool WriteFile(Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* bytesWritten) {
  std::uint32_t error = 0;
  if (io.write(handle, buffer, size, bytesWritten, &error)) return true;
  lastError = error;
  *bytesWritten = 0;
  return false;
}

std::uint32_t GetLastError() { return lastError; }

// The codes the runtime's grouping was made for: ERROR_WRITE_PROTECT (19) to
// ERROR_GEN_FAILURE (31) are device errors; sharing violations, a directory
// not empty and a file already there are of the access kind.
std::uint32_t deviceErrorCode(std::uint32_t error) {
  return error >= kErrorWriteProtect && error <= kErrorGenFailure ? error : 0;
}

bool isAccessError(std::uint32_t error) {
  return error == kErrorSharingViolation || error == kErrorDirNotEmpty || error == kErrorAlreadyExists;
}

std::uint32_t GetFileType(Handle handle) {
  return win32::isCharacterDevice(handle) ? FILE_TYPE_CHAR : FILE_TYPE_OTHER;
}

void ExitProcess(std::uint32_t exitCode) {
  if (exitHook != nullptr) exitHook(exitCode);
  win32::exitProcess(exitCode);
}

bool ReadProcessMemory(const void* address, void* buffer, std::size_t size) {
  return win32::readMemory(address, buffer, size);
}

// Nothing to do: Windows has no signal for a pipe whose reader has gone; the
// write fails with an error.
void ignoreBrokenPipeSignal() {}

void recordImageBase() { win32::imageRange(&imageBase, &imageEnd, &linkedBase); }

// A PE file's code addresses start at the base it was linked for, not at 0 as
// an ELF one's do: the address in the file is what addr2line takes.
std::uint32_t imageOffset(const void* codeAddress) {
  auto address = reinterpret_cast<std::uintptr_t>(codeAddress);
  if (address >= imageBase && address < imageEnd) address = address - imageBase + linkedBase;
  return static_cast<std::uint32_t>(address);
}

IoFunctions replaceIoForTesting(IoFunctions replacement) {
  IoFunctions previous = io;
  io = replacement;
  return previous;
}

ExitFn replaceExitForTesting(ExitFn replacement) {
  ExitFn previous = exitHook;
  exitHook = replacement;
  return previous;
}

}  // namespace platform
