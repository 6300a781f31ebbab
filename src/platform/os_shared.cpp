// The part of the OS layer that every system shares: retries and waiting
// around the system calls, the last error, the image range, the test seams.
#include "platform/os.h"
#include "platform/os_shared.h"

namespace platform {

namespace {

ErrorCode lastFailure = 0;
system::ImageRange image{0, 0, 0};
IoFunctions io{system::read, system::write, system::wait};
ExitFn exitHook = nullptr;

// One transfer as on a blocking handle: interruptions are made again and
// "would block" waits for readiness; the count or the error is returned.
template <typename Call>
bool transfer(Handle handle, bool forWriting, Call call, std::uint32_t* done) {
  for (;;) {
    ErrorCode error = 0;
    if (call(done, &error)) return true;
    system::Retry retry = system::retryAfter(error);
    if (retry == system::Retry::whenReady) io.wait(handle, forWriting);
    if (retry != system::Retry::never) continue;
    lastFailure = error;
    *done = 0;
    return false;
  }
}

}  // namespace

bool readBytes(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  return transfer(
      handle, false,
      [&](std::uint32_t* count, ErrorCode* error) { return io.read(handle, buffer, size, count, error); },
      bytesRead);
}

bool writeBytes(Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* bytesWritten) {
  return transfer(
      handle, true,
      [&](std::uint32_t* count, ErrorCode* error) {
        // The system's own write called as itself, which the compiler can
        // inline, unless a test has put another in its place: a line is
        // written at a time, and each goes through here.
        if (io.write == system::write) return system::write(handle, buffer, size, count, error);
        return io.write(handle, buffer, size, count, error);
      },
      bytesWritten);
}

ErrorCode lastError() { return lastFailure; }

void exitProcess(std::uint32_t exitCode) {
  if (exitHook != nullptr) exitHook(exitCode);
  system::exit(exitCode);
}

void recordImageBase() { image = system::findImage(); }

std::uint32_t imageOffset(const void* codeAddress) {
  auto address = reinterpret_cast<std::uintptr_t>(codeAddress);
  if (address >= image.base && address < image.end) address = address - image.base + image.linkedBase;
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
