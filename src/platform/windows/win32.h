// The Windows calls this layer makes, behind names of its own. The system's
// header defines macros (ERROR_BROKEN_PIPE, STD_INPUT_HANDLE, EXCEPTION_...)
// that would rewrite the platform interface's constants of the same names,
// so win32.cpp alone includes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::win32 {

std::intptr_t standardHandle(bool input);

// One ReadFile or WriteFile: true and the count, or false and GetLastError.
bool readFile(std::intptr_t handle, void* buffer, std::uint32_t size, std::uint32_t* count,
              std::uint32_t* error);
bool writeFile(std::intptr_t handle, const void* buffer, std::uint32_t size, std::uint32_t* count,
               std::uint32_t* error);

bool isCharacterDevice(std::intptr_t handle);

[[noreturn]] void exitProcess(std::uint32_t exitCode);

// ReadProcessMemory on the current process.
bool readMemory(const void* address, void* buffer, std::size_t size);

// The executable's image: where it was loaded, the end of its last section,
// and the base its file was linked for.
void imageRange(std::uintptr_t* base, std::uintptr_t* end, std::uintptr_t* linkedBase);

// The unwind data of the routine that address lies in (RtlLookupFunctionEntry):
// the image base and the UNWIND_INFO's address; false for an address in no
// routine with unwind data. Never faults.
bool findUnwindInfo(const void* address, std::uintptr_t* imageBase, std::uintptr_t* unwindInfo);

// What the process-wide unhandled-exception filter passes on: the exception
// code, the faulting instruction and frame. The handler answers as a filter
// does; to resume elsewhere it sets *resumeAt, and the thread then runs
// resumeAt(frame) on resumeStackTop.
using FaultHandler = std::int32_t (*)(std::uint32_t code, const void* instruction, const void* frame,
                                      const void** resumeAt);
void installUnhandledExceptionFilter(FaultHandler handler, void* resumeStackTop);
void removeUnhandledExceptionFilter();

}  // namespace platform::win32
