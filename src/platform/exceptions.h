// Processor exceptions, delivered to one process-wide filter in the shape of
// an unhandled-exception filter: an exception code, the faulting instruction
// and frame, and an answer saying how the thread goes on.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
inline constexpr std::uint32_t EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
inline constexpr std::uint32_t EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
inline constexpr std::uint32_t EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
inline constexpr std::uint32_t EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008D;
inline constexpr std::uint32_t EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
inline constexpr std::uint32_t EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
inline constexpr std::uint32_t EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
inline constexpr std::uint32_t EXCEPTION_FLT_OVERFLOW = 0xC0000091;
inline constexpr std::uint32_t EXCEPTION_FLT_STACK_CHECK = 0xC0000092;
inline constexpr std::uint32_t EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
inline constexpr std::uint32_t EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
inline constexpr std::uint32_t EXCEPTION_INT_OVERFLOW = 0xC0000095;
inline constexpr std::uint32_t EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
inline constexpr std::uint32_t EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
inline constexpr std::uint32_t STATUS_CONTROL_C_EXIT = 0xC000013A;
inline constexpr std::uint32_t EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002;
// A signal that another process sent: no processor exception at all.
inline constexpr std::uint32_t EXCEPTION_SENT_SIGNAL = 0x20000000;

inline constexpr std::int32_t EXCEPTION_CONTINUE_EXECUTION = -1;
inline constexpr std::int32_t EXCEPTION_CONTINUE_SEARCH = 0;

struct ExceptionRecord {
  std::uint32_t exceptionCode;
  const void* exceptionAddress;  // the faulting instruction
};

// The faulting thread's registers as the filter sees them. A filter that sets
// instructionPointer to another place resumes the thread there as in a call of
// `void routine(const void* faultFrame)`, with the frame pointer of the fault
// as its argument, on a stack of its own (the fault's stack may be the one
// that overflowed).
struct ExceptionContext {
  const void* instructionPointer;
  const void* framePointer;
};

struct ExceptionPointers {
  ExceptionRecord* exceptionRecord;
  ExceptionContext* contextRecord;
};

using ExceptionFilter = std::int32_t (*)(ExceptionPointers*);

// Raises exceptionCode as if the instruction at address, in the routine whose
// frame is frame, had faulted: the filter sees it as it sees a processor
// exception, and resuming at another place works the same way. Returns only
// when the filter lets the thread go on where it was.
void RaiseException(std::uint32_t exceptionCode, const void* address, const void* frame);

// Installs filter for every processor exception and returns the previous one;
// a null filter restores the default handling. Not signal-safe.
ExceptionFilter SetUnhandledExceptionFilter(ExceptionFilter filter);

}  // namespace platform
