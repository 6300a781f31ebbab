// The two routines that enter code with a frame or stack of our choosing, for
// the RISC-V calling convention (LP64D).
#include "platform/asm_routine.h"
#include "platform/cpu.h"
#include "platform/frames.h"

// a0 = routine. s0 = 0 is what routine's prologue then saves as its parent
// frame (frames_riscv64.cpp); sp stays 16-byte aligned.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN) R"(
    addi sp, sp, -16
    .cfi_def_cfa_offset 16
    sd ra, 8(sp)
    .cfi_offset ra, -8
    sd s0, 0(sp)
    .cfi_offset s0, -16
    li s0, 0
    jalr a0
    unimp
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN));

// a0 = stackTop, a1 = routine, a2 = argument.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_JUMP_ON_STACK) R"(
    mv sp, a0
    mv a0, a2
    li ra, 0
    jr a1
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_JUMP_ON_STACK));
