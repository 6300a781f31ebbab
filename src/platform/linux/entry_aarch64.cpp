// The two routines that enter code with a frame or stack of our choosing, for
// the AArch64 procedure call standard.
#include "platform/cpu.h"
#include "platform/frames.h"

// x0 = routine. The frame record pushed here has a null parent, which is what
// routine's own record then links to; sp stays 16-byte aligned.
asm(R"(
    .text
    .globl _ZN8platform23callWithEmptyFrameChainEPFvvE
    .type _ZN8platform23callWithEmptyFrameChainEPFvvE, %function
_ZN8platform23callWithEmptyFrameChainEPFvvE:
    .cfi_startproc
    stp x29, x30, [sp, #-16]!
    .cfi_def_cfa_offset 16
    mov x29, xzr
    blr x0
    brk #0
    .cfi_endproc
    .size _ZN8platform23callWithEmptyFrameChainEPFvvE, .-_ZN8platform23callWithEmptyFrameChainEPFvvE
)");

// x0 = stackTop, x1 = routine, x2 = argument.
asm(R"(
    .text
    .globl _ZN8platform11jumpOnStackEPvPFvPKvES2_
    .type _ZN8platform11jumpOnStackEPvPFvPKvES2_, %function
_ZN8platform11jumpOnStackEPvPFvPKvES2_:
    .cfi_startproc
    mov sp, x0
    mov x0, x2
    mov x30, xzr
    br x1
    .cfi_endproc
    .size _ZN8platform11jumpOnStackEPvPFvPKvES2_, .-_ZN8platform11jumpOnStackEPvPFvPKvES2_
)");
