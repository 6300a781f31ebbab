// The two routines that enter code with a frame or stack of our choosing, for
// 32-bit x86 on Linux and Windows alike: the System V convention of i386 and
// the cdecl convention of 32-bit Windows both pass the arguments on the
// stack, and these routines keep the stack 16-byte aligned at each call (at a
// routine's entry, esp + 4 is), as System V asks. What the systems do
// differently is asm_routine.h's: Windows's assembly names take a leading
// underscore, and its routines carry no call-frame information
// (CALCOMB_ASM_CFI), since 32-bit Windows dispatches exceptions through the
// registration records on the stack and frames follow the ebp chain.
#include "platform/asm_routine.h"
#include "platform/cpu.h"
#include "platform/frames.h"

// With -fcf-protection (cmake/hardening.cmake, on i386 Linux as on x86-64)
// this object claims that every place an indirect call or jump reaches starts
// with endbr32 and that every return goes back where its call came from.
// Both routines are reached by direct calls only, and start with the landing
// pad all the same so that the claim holds however they come to be called;
// neither returns, so the shadow stack sees no return it did not push, and
// jumpOnStack's new stack needs no shadow stack of its own. endbr32 is a
// no-op on a processor without the feature. The full reasoning is beside
// the x86-64 routines (linux/entry_x86_64.cpp);
// tests/platform/landing_pad_test.cpp reads the first instruction of each.
// The Windows builds get no -fcf-protection, so nothing claims them there
// and they get no pad.
#if defined(__CET__) && (__CET__ & 1)
#define CALCOMB_BRANCH_TARGET "endbr32\n"
#else
#define CALCOMB_BRANCH_TARGET ""
#endif

// 4(%esp) = routine. Entered with esp = 12 mod 16; the push and 8 bytes of
// padding restore 16-byte alignment for the call. ebp = 0 is what routine's
// prologue then saves as its parent frame.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN) CALCOMB_BRANCH_TARGET R"(
    movl 4(%esp), %eax
    pushl %ebp
)" CALCOMB_ASM_CFI(".cfi_adjust_cfa_offset 4") R"(
    subl $8, %esp
)" CALCOMB_ASM_CFI(".cfi_adjust_cfa_offset 8") R"(
    xorl %ebp, %ebp
    call *%eax
    ud2
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN));

// 4(%esp) = stackTop, 8(%esp) = routine, 12(%esp) = argument. The argument
// goes on the new stack, 16 bytes below its top, and a null return address
// below it, so routine starts as after a call (esp = 12 mod 16).
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_JUMP_ON_STACK) CALCOMB_BRANCH_TARGET R"(
    movl 4(%esp), %ecx
    movl 8(%esp), %edx
    movl 12(%esp), %eax
    leal -16(%ecx), %esp
    movl %eax, (%esp)
    pushl $0
    jmp *%edx
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_JUMP_ON_STACK));
