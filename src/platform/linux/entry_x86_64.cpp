// The two routines that enter code with a frame or stack of our choosing, for
// the System V calling convention on x86-64.
#include "platform/cpu.h"
#include "platform/frames.h"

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

// rdi = stackTop, rsi = routine, rdx = argument. A null return address goes
// on the new stack, so routine starts as after a call (rsp = 8 mod 16).
asm(R"(
    .text
    .globl _ZN8platform11jumpOnStackEPvPFvPKvES2_
    .type _ZN8platform11jumpOnStackEPvPFvPKvES2_, @function
_ZN8platform11jumpOnStackEPvPFvPKvES2_:
    .cfi_startproc
    movq %rdi, %rsp
    pushq $0
    movq %rdx, %rdi
    jmp *%rsi
    .cfi_endproc
    .size _ZN8platform11jumpOnStackEPvPFvPKvES2_, .-_ZN8platform11jumpOnStackEPvPFvPKvES2_
)");
