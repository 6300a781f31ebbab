#include "platform/frames.h"

#include "platform/os.h"

namespace platform {

bool readFrameLink(const void* frame, FrameLink* link) {
  const void* words[2];
  if (!ReadProcessMemory(frame, words, sizeof words)) return false;
  link->parent = words[0];
  link->returnAddress = words[1];
  return true;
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
