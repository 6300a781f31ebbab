// The two routines that enter code with a frame or stack of our choosing, for
// the RISC-V calling convention (LP64D).
#include "platform/cpu.h"
#include "platform/frames.h"

// a0 = routine. s0 = 0 is what routine's prologue then saves as its parent
// frame (frames_riscv64.cpp); sp stays 16-byte aligned.
asm(R"(
    .text
    .globl _ZN8platform23callWithEmptyFrameChainEPFvvE
    .type _ZN8platform23callWithEmptyFrameChainEPFvvE, @function
_ZN8platform23callWithEmptyFrameChainEPFvvE:
    .cfi_startproc
    addi sp, sp, -16
    .cfi_def_cfa_offset 16
    sd ra, 8(sp)
    .cfi_offset ra, -8
    sd s0, 0(sp)
    .cfi_offset s0, -16
    li s0, 0
    jalr a0
    unimp
    .cfi_endproc
    .size _ZN8platform23callWithEmptyFrameChainEPFvvE, .-_ZN8platform23callWithEmptyFrameChainEPFvvE
)");

// a0 = stackTop, a1 = routine, a2 = argument.
asm(R"(
    .text
    .globl _ZN8platform11jumpOnStackEPvPFvPKvES2_
    .type _ZN8platform11jumpOnStackEPvPFvPKvES2_, @function
_ZN8platform11jumpOnStackEPvPFvPKvES2_:
    .cfi_startproc
    mv sp, a0
    mv a0, a2
    li ra, 0
    jr a1
    .cfi_endproc
    .size _ZN8platform11jumpOnStackEPvPFvPKvES2_, .-_ZN8platform11jumpOnStackEPvPFvPKvES2_
)");
