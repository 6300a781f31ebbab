// The two routines that enter code with a frame or stack of our choosing, for
// the 64-bit ELF v2 ABI of POWER.
#include "platform/cpu.h"
#include "platform/frames.h"

// r3 = routine. The frame made here has a null back chain, which ends every
// walk at it (frames_ppc64le.cpp), and the four doublewords a callee may
// use in its caller's frame (back chain, CR, LR and TOC saves). A routine
// reached through a pointer wants its own address in r12, for its TOC.
asm(R"(
    .text
    .globl _ZN8platform23callWithEmptyFrameChainEPFvvE
    .type _ZN8platform23callWithEmptyFrameChainEPFvvE, @function
_ZN8platform23callWithEmptyFrameChainEPFvvE:
    .cfi_startproc
    mflr 0
    std 0, 16(1)
    stdu 1, -32(1)
    .cfi_def_cfa_offset 32
    .cfi_offset lr, 16
    li 0, 0
    std 0, 0(1)
    std 0, 16(1)
    mr 12, 3
    mtctr 12
    bctrl
    .long 0
    .cfi_endproc
    .size _ZN8platform23callWithEmptyFrameChainEPFvvE, .-_ZN8platform23callWithEmptyFrameChainEPFvvE
)");

// r3 = stackTop, r4 = routine, r5 = argument. The routine finds below the
// top a frame for its own saves, with a null back chain.
asm(R"(
    .text
    .globl _ZN8platform11jumpOnStackEPvPFvPKvES2_
    .type _ZN8platform11jumpOnStackEPvPFvPKvES2_, @function
_ZN8platform11jumpOnStackEPvPFvPKvES2_:
    .cfi_startproc
    addi 1, 3, -32
    li 0, 0
    std 0, 0(1)
    std 0, 16(1)
    mtlr 0
    mr 3, 5
    mr 12, 4
    mtctr 12
    bctr
    .cfi_endproc
    .size _ZN8platform11jumpOnStackEPvPFvPKvES2_, .-_ZN8platform11jumpOnStackEPvPFvPKvES2_
)");
