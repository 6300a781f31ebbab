// Inside the platform layer only: what each system's folder provides to the
// code that every system shares (os_shared.cpp, exceptions_shared.cpp), and
// what that shared code offers back.
#pragma once

#include <cstdint>

#include "platform/exceptions.h"
#include "platform/os.h"

namespace platform::system {

// The system calls themselves, the test seam's defaults (see IoFunctions).
bool read(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* count, ErrorCode* error);
bool write(Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* count, ErrorCode* error);
void wait(Handle handle, bool forWriting);

// What a failed read or write asks for: to be reported, made again at once
// (interrupted), or made again once the handle is ready (would block).
enum class Retry { never, now, whenReady };
Retry retryAfter(ErrorCode error);

[[noreturn]] void exit(std::uint32_t exitCode);

// Where the program's image lies in memory, and the address its file was
// linked for (0 where file offsets start at 0).
struct ImageRange {
  std::uintptr_t base;
  std::uintptr_t end;
  std::uintptr_t linkedBase;
};
ImageRange findImage();

// Makes the system deliver processor exceptions to askFilter, or stops it.
void installExceptionHandler();
void removeExceptionHandler();

// Ends the process as the system ends one with an exception that nobody
// handles.
[[noreturn]] void endUnhandled(std::uint32_t exceptionCode);

// Shared: asks the installed filter about an exception at instruction in the
// routine whose frame is frame. Resuming somewhere else means calling the
// routine that the filter set, with the frame as its argument, on the stack
// that resumeStackTop gives (16-byte aligned). Signal-safe.
FilterAnswer askFilter(std::uint32_t exceptionCode, const void* instruction, const void* frame,
                       const void** resumeAt);
void* resumeStackTop();

}  // namespace platform::system
