// The operating-system layer: the few calls the runtime needs, under the names
// of the calls they stand in for. Nothing above this directory includes an OS
// header; on Windows the real calls stand behind the same names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A file descriptor on Linux, a HANDLE on Windows.
using Handle = std::intptr_t;

inline constexpr std::uint32_t STD_INPUT_HANDLE = 0xFFFFFFF6;   // (DWORD)-10
inline constexpr std::uint32_t STD_OUTPUT_HANDLE = 0xFFFFFFF5;  // (DWORD)-11
inline constexpr std::uint32_t FILE_TYPE_CHAR = 2;
inline constexpr std::uint32_t FILE_TYPE_OTHER = 0;  // anything but a character device

// The read error that means "the writer has gone": end of input, not a fault.
// A pipe read on Linux reports that as a plain 0-byte read already; a write
// to such a pipe fails with it.
extern const std::uint32_t ERROR_BROKEN_PIPE;

Handle GetStdHandle(std::uint32_t which);

// One read or write; false on failure, with the reason in GetLastError. An
// interrupted call is retried, and a descriptor that would block (another
// program may have left it non-blocking) is waited on until it is ready, so
// both behave exactly as on a blocking descriptor. Anything else is reported
// as it comes.
bool ReadFile(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead);
bool WriteFile(Handle handle, const void* buffer, std::uint32_t size,
               std::uint32_t* bytesWritten);
std::uint32_t GetLastError();

// The grouping of error codes for the I/O result: a device error gets its
// number from 19 (write-protected) to 31 (general failure), 0 for any other
// error; isAccessError covers the sharing and "already there" kind.
std::uint32_t deviceErrorCode(std::uint32_t error);
bool isAccessError(std::uint32_t error);

// FILE_TYPE_CHAR for a character device (a terminal, /dev/null), else FILE_TYPE_OTHER.
std::uint32_t GetFileType(Handle handle);

// Ends the process at once: no buffers, no destructors, no atexit handlers.
[[noreturn]] void ExitProcess(std::uint32_t exitCode);

// Copies size bytes at address into buffer without ever faulting; false when
// any of them is unreadable. Signal-safe.
bool ReadProcessMemory(const void* address, void* buffer, std::size_t size);

// A write to a pipe whose reader has gone must fail with an error, not kill us.
void ignoreBrokenPipeSignal();

// Code addresses as printed in error reports: the offset into the executable
// image, so that one binary prints the same digits on every run whatever the
// load address, and `addr2line -e <binary> 0x<offset>` names the line.
// Addresses outside the executable keep their low 32 bits. Signal-safe once
// recordImageBase has run.
void recordImageBase();
std::uint32_t imageOffset(const void* codeAddress);

// Test seam: the system calls themselves, so that a test can fail any one of
// them in any way while everything above (retries, waiting, error mapping)
// runs as it does for real. read and write give true and the byte count, or
// false and the system's error code (errno, or the Windows error); wait
// blocks until the handle is ready for reading (forWriting false) or writing.
using ReadFn = bool (*)(Handle, void*, std::uint32_t size, std::uint32_t* count, std::uint32_t* error);
using WriteFn = bool (*)(Handle, const void*, std::uint32_t size, std::uint32_t* count, std::uint32_t* error);
using WaitFn = void (*)(Handle, bool forWriting);
struct IoFunctions {
  ReadFn read;
  WriteFn write;
  WaitFn wait;
};
IoFunctions replaceIoForTesting(IoFunctions replacement);

// Test seam: lets an in-process test or fuzz target take the end of the run
// instead of the process ending. The replacement must not return (it jumps
// back to its caller's frame); if it does, the process ends all the same.
using ExitFn = void (*)(std::uint32_t exitCode);
ExitFn replaceExitForTesting(ExitFn replacement);

}  // namespace platform
