// The operating-system layer: the few services the runtime needs, in its own
// words. Nothing above this directory includes a system header; each system
// has a folder of its own behind this interface (linux/, windows/, wasi/),
// and what they all do alike lives once, in os_shared.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A file descriptor, a Windows HANDLE: whatever names an open file.
using Handle = std::intptr_t;

// The system's own code for a failed call: an errno, a Windows error.
using ErrorCode = std::uint32_t;

enum class StandardStream { input, output };

// The process's standard input or output, as the system handed it over.
Handle standardHandle(StandardStream which);

// One read or write; false on failure, with the reason in lastError. An
// interrupted call is made again, and a handle that would block (another
// program may have left it non-blocking) is waited on until it is ready, so
// both behave exactly as on a blocking handle. Anything else is reported as
// it comes.
bool readBytes(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead);
bool writeBytes(Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* bytesWritten);

// The code of the last failed readBytes or writeBytes.
ErrorCode lastError();

// Whether a failed read means that the writer has gone: the end of the
// input, not a fault. (A pipe read on Linux reports that as a plain 0-byte
// read already.)
bool isBrokenPipe(ErrorCode error);

// The grouping of error codes for the I/O result: a device error gets its
// number from 19 (write-protected) to 31 (general failure), 0 for any other
// error; isAccessError covers the sharing and "already there" kind. Every
// other code passes through as the system's number, which the WASI layer
// gives as Linux numbers it, so that both programs report the same.
std::uint32_t deviceErrorNumber(ErrorCode error);
bool isAccessError(ErrorCode error);

// A terminal, a console, /dev/null: a character device.
bool isCharacterDevice(Handle handle);

// Ends the process at once: no buffers, no destructors, no atexit handlers.
[[noreturn]] void exitProcess(std::uint32_t exitCode);

// Copies size bytes at address into buffer without ever faulting; false when
// any of them is unreadable. Signal-safe.
bool readMemory(const void* address, void* buffer, std::size_t size);

// A write to a pipe whose reader has gone must fail with an error, not end
// the process.
void ignoreBrokenPipeSignal();

// Code addresses as printed in error reports: the address in the program's
// file, so that one binary prints the same digits on every run whatever the
// load address, and the system's tools name the line from them (addr2line
// takes an ELF file's offset, a PE file's linked address). Addresses outside
// the program keep their low 32 bits. Signal-safe once recordImageBase has
// run.
void recordImageBase();
std::uint32_t imageOffset(const void* codeAddress);

// Test seam: the system calls themselves, so that a test can fail any one of
// them in any way while everything above (retries, waiting, error mapping)
// runs as it does for real. read and write give true and the byte count, or
// false and the system's error code; wait blocks until the handle is ready
// for reading (forWriting false) or writing.
using ReadFn = bool (*)(Handle, void*, std::uint32_t size, std::uint32_t* count, ErrorCode* error);
using WriteFn = bool (*)(Handle, const void*, std::uint32_t size, std::uint32_t* count, ErrorCode* error);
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
