#include "platform/soft/soft_control.h"

#include "platform/call_site.h"
#include "platform/exceptions.h"
#include "platform/frames.h"

namespace platform::soft {

std::uint16_t controlWord = 0x037F;
std::uint16_t statusFlags = 0;

namespace {

namespace code = exception_code;

struct Raised {
  std::uint16_t flag;
  std::uint32_t exceptionCode;
};

// In the x87's order of priority.
constexpr Raised kRaised[] = {
    {kInvalid, code::kFloatInvalidOperation}, {kDenormal, code::kFloatDenormalOperand},
    {kZeroDivide, code::kFloatDivideByZero},  {kOverflow, code::kFloatOverflow},
    {kUnderflow, code::kFloatUnderflow},      {kPrecision, code::kFloatInexactResult},
};

}  // namespace

void raiseUnmasked(std::uint16_t flags, CallSite site) {
  std::uint16_t unmasked = flags & ~controlWord & kAllExceptions;
  for (const Raised& raised : kRaised) {
    if ((unmasked & raised.flag) == 0) continue;
    // The faulting "instruction" is the call of this routine, inside the
    // inlined operation; the frame is the computing routine's.
    const void* address = CALCOMB_CALL_ADDRESS(site);
    raiseException(raised.exceptionCode, address,
                   callerFrame(CALCOMB_FRAME_ADDRESS(), reinterpret_cast<const void*>(&raiseUnmasked)));
    return;
  }
}

}  // namespace platform::soft
