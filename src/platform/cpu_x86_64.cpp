#include "platform/cpu.h"
#include "platform/frames.h"
#include "platform/os.h"

namespace platform {

namespace {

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
  if (!ReadProcessMemory(address, code, sizeof code)) return false;
  int at = 0;
  while (at < kMaxPrefixes && isPrefix(code[at])) ++at;
  if (isPrefix(code[at])) return false;  // a 15th prefix byte
  return code[at] == 0x0F && (code[at + 1] == 0x0D || code[at + 1] == 0x18);
}

}  // namespace platform

// Entered with rsp = 8 mod 16; the push restores 16-byte alignment for the
// call. rbp = 0 is what routine's prologue then saves as its parent frame.
asm(R"(
    .text
    .globl _ZN8platform23callWithEmptyFrameChainEPFvvE
    .type _ZN8platform23callWithEmptyFrameChainEPFvvE, @function
_ZN8platform23callWithEmptyFrameChainEPFvvE:
    .cfi_startproc
    pushq %rbp
    .cfi_adjust_cfa_offset 8
    xorl %ebp, %ebp
    call *%rdi
    ud2
    .cfi_endproc
    .size _ZN8platform23callWithEmptyFrameChainEPFvvE, .-_ZN8platform23callWithEmptyFrameChainEPFvvE
)");

// rdi = stackTop, rsi = routine, rdx = argument. A null return address goes
// on the new stack, so routine starts as after a call (rsp = 8 mod 16).
asm(R"(
    .text
    .globl _ZN8platform11jumpOnStackEPvPFvPKvES2_
    .type _ZN8platform11jumpOnStackEPvPFvPKvES2_, @function
_ZN8platform11jumpOnStackEPvPFvPKvES2_:
    .cfi_startproc
    movq %rdi, %rsp
    pushq $0
    movq %rdx, %rdi
    jmp *%rsi
    .cfi_endproc
    .size _ZN8platform11jumpOnStackEPvPFvPKvES2_, .-_ZN8platform11jumpOnStackEPvPFvPKvES2_
)");
