// One wrapper per x87 control instruction. The only other place that speaks
// to the x87 unit directly is Extended (platform/extended.h).
#pragma once

#include <cstdint>

namespace platform::x87 {

// Re-initialises the unit without waiting for pending exceptions: empty
// register stack, no exception flags, control word 0x037F.
inline void fninit() { asm volatile("fninit" ::: "memory"); }

inline void fldcw(std::uint16_t controlWord) { asm volatile("fldcw %0" : : "m"(controlWord)); }

inline std::uint16_t fnstcw() {
  std::uint16_t controlWord;
  asm volatile("fnstcw %0" : "=m"(controlWord));
  return controlWord;
}

inline std::uint16_t fnstsw() {
  std::uint16_t statusWord;
  asm volatile("fnstsw %0" : "=m"(statusWord));
  return statusWord;
}

// Delivers any pending unmasked exception here, as a trap at this instruction.
inline void fwait() { asm volatile("fwait" ::: "memory"); }

}  // namespace platform::x87
