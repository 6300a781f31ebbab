// The two routines that enter code with a frame or stack of our choosing, for
// the 64-bit ELF v2 ABI of POWER.
#include "platform/asm_routine.h"
#include "platform/cpu.h"
#include "platform/frames.h"

// r3 = routine. The frame made here has a null back chain, which ends every
// walk at it (frames_ppc64le.cpp), and the four doublewords a callee may
// use in its caller's frame (back chain, CR, LR and TOC saves). A routine
// reached through a pointer wants its own address in r12, for its TOC.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN) R"(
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
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN));

// r3 = stackTop, r4 = routine, r5 = argument. The routine finds below the
// top a frame for its own saves, with a null back chain.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_JUMP_ON_STACK) R"(
    addi 1, 3, -32
    li 0, 0
    std 0, 0(1)
    std 0, 16(1)
    mtlr 0
    mr 3, 5
    mr 12, 4
    mtctr 12
    bctr
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_JUMP_ON_STACK));
