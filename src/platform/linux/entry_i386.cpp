// The two routines that enter code with a frame or stack of our choosing, for
// the System V calling convention on i386: arguments on the stack, and the
// stack 16-byte aligned at each call (at a routine's entry, esp + 4 is).
#include "platform/cpu.h"
#include "platform/frames.h"

// 4(%esp) = routine. Entered with esp = 12 mod 16; the push and 8 bytes of
// padding restore 16-byte alignment for the call. ebp = 0 is what routine's
// prologue then saves as its parent frame.
asm(R"(
    .text
    .globl _ZN8platform23callWithEmptyFrameChainEPFvvE
    .type _ZN8platform23callWithEmptyFrameChainEPFvvE, @function
_ZN8platform23callWithEmptyFrameChainEPFvvE:
    .cfi_startproc
    movl 4(%esp), %eax
    pushl %ebp
    .cfi_adjust_cfa_offset 4
    subl $8, %esp
    .cfi_adjust_cfa_offset 8
    xorl %ebp, %ebp
    call *%eax
    ud2
    .cfi_endproc
    .size _ZN8platform23callWithEmptyFrameChainEPFvvE, .-_ZN8platform23callWithEmptyFrameChainEPFvvE
)");

// 4(%esp) = stackTop, 8(%esp) = routine, 12(%esp) = argument. The argument
// goes on the new stack, 16 bytes below its top, and a null return address
// below it, so routine starts as after a call (esp = 12 mod 16).
asm(R"(
    .text
    .globl _ZN8platform11jumpOnStackEPvPFvPKvES2_
    .type _ZN8platform11jumpOnStackEPvPFvPKvES2_, @function
_ZN8platform11jumpOnStackEPvPFvPKvES2_:
    .cfi_startproc
    movl 4(%esp), %ecx
    movl 8(%esp), %edx
    movl 12(%esp), %eax
    leal -16(%ecx), %esp
    movl %eax, (%esp)
    pushl $0
    jmp *%edx
    .cfi_endproc
    .size _ZN8platform11jumpOnStackEPvPFvPKvES2_, .-_ZN8platform11jumpOnStackEPvPFvPKvES2_
)");
