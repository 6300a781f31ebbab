// Processor exceptions, delivered to one process-wide filter: an exception
// code, the faulting instruction and frame, and an answer saying how the
// thread goes on.
#pragma once

#include <cstdint>

namespace platform {

// The codes by which processor exceptions are known here: the numbers that
// Windows gives them, so that on Windows they arrive as they are, and every
// other system's layer translates its own kinds into them.
namespace exception_code {
inline constexpr std::uint32_t kAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kInPageError = 0xC0000006;
inline constexpr std::uint32_t kIllegalInstruction = 0xC000001D;
inline constexpr std::uint32_t kArrayBoundsExceeded = 0xC000008C;
inline constexpr std::uint32_t kFloatDenormalOperand = 0xC000008D;
inline constexpr std::uint32_t kFloatDivideByZero = 0xC000008E;
inline constexpr std::uint32_t kFloatInexactResult = 0xC000008F;
inline constexpr std::uint32_t kFloatInvalidOperation = 0xC0000090;
inline constexpr std::uint32_t kFloatOverflow = 0xC0000091;
inline constexpr std::uint32_t kFloatStackCheck = 0xC0000092;
inline constexpr std::uint32_t kFloatUnderflow = 0xC0000093;
inline constexpr std::uint32_t kIntegerDivideByZero = 0xC0000094;
inline constexpr std::uint32_t kIntegerOverflow = 0xC0000095;
inline constexpr std::uint32_t kPrivilegedInstruction = 0xC0000096;
inline constexpr std::uint32_t kStackOverflow = 0xC00000FD;
inline constexpr std::uint32_t kControlCExit = 0xC000013A;
inline constexpr std::uint32_t kDatatypeMisalignment = 0x80000002;
// A signal that another process sent: no processor exception at all.
inline constexpr std::uint32_t kSentSignal = 0x20000000;
}  // namespace exception_code

// The filter's answer, with the values an unhandled-exception filter gives.
enum class FilterAnswer : std::int32_t {
  continueSearch = 0,      // leave the exception to the system, which ends the process
  continueExecution = -1,  // resume the thread as the context now says
};

struct ExceptionRecord {
  std::uint32_t code;
  const void* address;  // the faulting instruction
};

// The faulting thread's registers as the filter sees them. A filter that sets
// instructionPointer to another place resumes the thread there as in a call of
// `void routine(const void* faultFrame)`, with the frame pointer of the fault
// as its argument, on a stack of its own (the fault's stack may be the one
// that overflowed).
struct ThreadContext {
  const void* instructionPointer;
  const void* framePointer;
};

using ExceptionFilter = FilterAnswer (*)(ExceptionRecord& record, ThreadContext& context);

// Raises code as if the instruction at address, in the routine whose frame is
// frame, had faulted: the filter sees it as it sees a processor exception,
// and resuming at another place works the same way. Returns only when the
// filter lets the thread go on where it was.
void raiseException(std::uint32_t code, const void* address, const void* frame);

// Installs filter for every processor exception and returns the previous one;
// a null filter gives the exceptions back to the system. Not signal-safe.
ExceptionFilter setExceptionFilter(ExceptionFilter filter);

}  // namespace platform
