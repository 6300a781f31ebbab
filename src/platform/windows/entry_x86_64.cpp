// The two routines that enter code with a frame or stack of our choosing, for
// the Windows x64 calling convention: arguments in rcx, rdx, r8, and 32 bytes
// of home space above the return address. The first has unwind data, so that
// the system's exception dispatch can walk through it to the outermost frame.
#include "platform/cpu.h"
#include "platform/frames.h"

// rbp = 0 is what routine's prologue saves as its parent frame.
asm(R"(
    .text
    .globl _ZN8platform23callWithEmptyFrameChainEPFvvE
    .def _ZN8platform23callWithEmptyFrameChainEPFvvE; .scl 2; .type 32; .endef
    .seh_proc _ZN8platform23callWithEmptyFrameChainEPFvvE
_ZN8platform23callWithEmptyFrameChainEPFvvE:
    pushq %rbp
    .seh_pushreg %rbp
    subq $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    xorl %ebp, %ebp
    call *%rcx
    ud2
    .seh_endproc
)");

// rcx = stackTop, rdx = routine, r8 = argument.
asm(R"(
    .text
    .globl _ZN8platform11jumpOnStackEPvPFvPKvES2_
    .def _ZN8platform11jumpOnStackEPvPFvPKvES2_; .scl 2; .type 32; .endef
_ZN8platform11jumpOnStackEPvPFvPKvES2_:
    movq %rcx, %rsp
    subq $32, %rsp
    pushq $0
    movq %r8, %rcx
    jmp *%rdx
)");
