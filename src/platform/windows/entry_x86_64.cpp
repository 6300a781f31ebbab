// The two routines that enter code with a frame or stack of our choosing, for
// the Windows x64 calling convention: arguments in rcx, rdx, r8, and 32 bytes
// of home space above the return address. The first has unwind data, so that
// the system's exception dispatch can walk through it to the outermost frame.
#include "platform/asm_routine.h"
#include "platform/cpu.h"
#include "platform/frames.h"

// rbp = 0 is what routine's prologue saves as its parent frame.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN) ".seh_proc " CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN R"(
    pushq %rbp
    .seh_pushreg %rbp
    subq $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    xorl %ebp, %ebp
    call *%rcx
    ud2
    .seh_endproc
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN));

// rcx = stackTop, rdx = routine, r8 = argument.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_JUMP_ON_STACK) R"(
    movq %rcx, %rsp
    subq $32, %rsp
    pushq $0
    movq %r8, %rcx
    jmp *%rdx
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_JUMP_ON_STACK));
