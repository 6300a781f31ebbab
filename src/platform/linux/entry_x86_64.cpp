// The two routines that enter code with a frame or stack of our choosing, for
// the System V calling convention on x86-64.
#include "platform/asm_routine.h"
#include "platform/cpu.h"
#include "platform/frames.h"

// Built with -fcf-protection (cmake/hardening.cmake), this object claims for
// all its code, these two routines included, that every place reached by an
// indirect call or jump starts with endbr64 (indirect-branch tracking) and
// that every return goes back where its call came from (shadow stacks). Both
// are reached by direct calls only; each starts with the landing pad all the
// same, so that the claim holds however they come to be called. Neither
// returns: the first calls and stops, the second jumps to a routine that
// never returns, so no return pops an address the shadow stack did not
// push, and jumpOnStack's new stack needs no shadow stack of its own.
// (endbr64 is a no-op on a processor without the feature.)
// tests/runtime/traps_test.cpp and the end-to-end tables run both.
#if defined(__CET__) && (__CET__ & 1)
#define CALCOMB_BRANCH_TARGET "endbr64\n"
#else
#define CALCOMB_BRANCH_TARGET ""
#endif

// Entered with rsp = 8 mod 16; the push restores 16-byte alignment for the
// call. rbp = 0 is what routine's prologue then saves as its parent frame.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN) CALCOMB_BRANCH_TARGET R"(
    pushq %rbp
    .cfi_adjust_cfa_offset 8
    xorl %ebp, %ebp
    call *%rdi
    ud2
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN));

// rdi = stackTop, rsi = routine, rdx = argument. A null return address goes
// on the new stack, so routine starts as after a call (rsp = 8 mod 16).
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_JUMP_ON_STACK) CALCOMB_BRANCH_TARGET R"(
    movq %rdi, %rsp
    pushq $0
    movq %rdx, %rdi
    jmp *%rsi
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_JUMP_ON_STACK));
