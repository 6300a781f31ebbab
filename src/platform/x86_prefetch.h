// The prefetch scanner of x86-64 and i386 (cpu_x86_64.cpp, cpu_i386.cpp),
// which differ only in whether REX prefixes exist: in 64-bit code 40 to 4F
// are REX prefixes, which name the extended registers (prefetcht0 (%r8) is
// 41 0F 18 08); in 32-bit code they are inc and dec instructions of their
// own (41 0F 18 08 is inc %ecx, then a prefetch).
#pragma once

#include "platform/os.h"

namespace platform::x86 {

// The legacy prefixes.
constexpr unsigned char kPrefixBytes[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65,
                                          0x66, 0x67, 0xF0, 0xF2, 0xF3};
constexpr int kMaxPrefixes = 14;

template <bool kRexPrefixes>
bool isPrefix(unsigned char byte) {
  if constexpr (kRexPrefixes) {
    if ((byte & 0xF0) == 0x40) return true;
  }
  for (unsigned char prefix : kPrefixBytes) {
    if (byte == prefix) return true;
  }
  return false;
}

// isPrefetchInstruction (cpu.h): 0F 0D or 0F 18 after at most 14 prefix
// bytes. Inlined into the processor's isPrefetchInstruction, which is then
// the one routine it would be if written out there.
template <bool kRexPrefixes>
[[gnu::always_inline]] inline bool isPrefetchInstruction(const void* address) {
  unsigned char code[16];
  if (!readMemory(address, code, sizeof code)) return false;
  int at = 0;
  while (at < kMaxPrefixes && isPrefix<kRexPrefixes>(code[at])) ++at;
  if (isPrefix<kRexPrefixes>(code[at])) return false;  // a 15th prefix byte
  return code[at] == 0x0F && (code[at + 1] == 0x0D || code[at + 1] == 0x18);
}

}  // namespace platform::x86
