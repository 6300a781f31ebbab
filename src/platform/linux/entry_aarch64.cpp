// The two routines that enter code with a frame or stack of our choosing, for
// the AArch64 procedure call standard.
#include "platform/asm_routine.h"
#include "platform/cpu.h"
#include "platform/frames.h"

// Built with -mbranch-protection (as some distributions build for AArch64),
// this object claims for all its code, these two routines included, that
// every place reached by an indirect branch starts with a landing pad (BTI).
// Both are reached by direct calls only; each starts with the pad all the
// same, so that the claim holds however they come to be called. The jump in
// jumpOnStack goes through x16, from which a branch may land on a routine's
// call pad (bti c, or paciasp in a routine that signs its return address);
// from another register it would need a jump pad, which compiled routines do
// not have. Neither routine returns, so neither signs its return address.
// tests/runtime/traps_test.cpp and the end-to-end tables run both.
#if defined(__ARM_FEATURE_BTI_DEFAULT)
#define CALCOMB_BRANCH_TARGET "bti c\n"
#else
#define CALCOMB_BRANCH_TARGET ""
#endif

// x0 = routine. The frame record pushed here has a null parent, which is what
// routine's own record then links to; sp stays 16-byte aligned.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN) CALCOMB_BRANCH_TARGET R"(
    stp x29, x30, [sp, #-16]!
    .cfi_def_cfa_offset 16
    mov x29, xzr
    blr x0
    brk #0
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN));

// x0 = stackTop, x1 = routine, x2 = argument. A null link register, so
// routine starts as after a call from nowhere.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_JUMP_ON_STACK) CALCOMB_BRANCH_TARGET R"(
    mov sp, x0
    mov x0, x2
    mov x30, xzr
    mov x16, x1
    br x16
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_JUMP_ON_STACK));
