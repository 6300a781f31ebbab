#include "platform/soft/soft_extended.h"

#include "platform/exceptions.h"
#include "platform/frames.h"

namespace platform::soft {

std::uint16_t controlWord = 0x037F;

namespace {

struct Raised {
  std::uint16_t flag;
  std::uint32_t exceptionCode;
};

// In the x87's order of priority.
constexpr Raised kRaised[] = {
    {kInvalid, EXCEPTION_FLT_INVALID_OPERATION}, {kDenormal, EXCEPTION_FLT_DENORMAL_OPERAND},
    {kZeroDivide, EXCEPTION_FLT_DIVIDE_BY_ZERO}, {kOverflow, EXCEPTION_FLT_OVERFLOW},
    {kUnderflow, EXCEPTION_FLT_UNDERFLOW},       {kPrecision, EXCEPTION_FLT_INEXACT_RESULT},
};

}  // namespace

void raiseUnmasked(std::uint16_t flags) {
  std::uint16_t unmasked = flags & ~controlWord & kAllExceptions;
  for (const Raised& raised : kRaised) {
    if ((unmasked & raised.flag) == 0) continue;
    // The faulting "instruction" is the call of this routine, inside the
    // inlined operation; the frame is the computing routine's.
    const void* address = static_cast<const char*>(__builtin_return_address(0)) - 1;
    RaiseException(raised.exceptionCode, address,
                   callerFrame(__builtin_frame_address(0), reinterpret_cast<const void*>(&raiseUnmasked)));
    return;
  }
}

}  // namespace platform::soft
