#include "platform/cpu.h"
#include "platform/os.h"

namespace platform {

namespace {

// The legacy prefixes. In 32-bit code 40 to 4F are no prefixes but inc and
// dec instructions of their own: 41 0F 18 08 is inc %ecx, then a prefetch.
constexpr unsigned char kPrefixBytes[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65,
                                          0x66, 0x67, 0xF0, 0xF2, 0xF3};
constexpr int kMaxPrefixes = 14;

bool isPrefix(unsigned char byte) {
  for (unsigned char prefix : kPrefixBytes) {
    if (byte == prefix) return true;
  }
  return false;
}

}  // namespace

bool isPrefetchInstruction(const void* address) {
  unsigned char code[16];
  if (!readMemory(address, code, sizeof code)) return false;
  int at = 0;
  while (at < kMaxPrefixes && isPrefix(code[at])) ++at;
  if (isPrefix(code[at])) return false;  // a 15th prefix byte
  return code[at] == 0x0F && (code[at + 1] == 0x0D || code[at + 1] == 0x18);
}

}  // namespace platform
