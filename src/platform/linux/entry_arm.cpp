// The two routines that enter code with a frame or stack of our choosing, for
// the 32-bit ARM procedure call standard (ARM code, as the build compiles
// all of it): arguments in r0 to r3, the stack 8-byte aligned at calls.
#include "platform/asm_routine.h"
#include "platform/cpu.h"
#include "platform/frames.h"

// r0 = routine. The pair pushed here is a frame record like the ones routine
// and its callees push (fp, then lr above it); fp = 0 is what routine's own
// record then links to. Two words keep sp 8-byte aligned.
asm(".arm\n" CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN) R"(
    .fnstart
    push {fp, lr}
    .cfi_def_cfa_offset 8
    mov fp, #0
    blx r0
    udf #0
    .cantunwind
    .fnend
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN));

// r0 = stackTop, r1 = routine, r2 = argument.
asm(".arm\n" CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_JUMP_ON_STACK) R"(
    .fnstart
    mov sp, r0
    mov r0, r2
    mov lr, #0
    bx r1
    .cantunwind
    .fnend
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_JUMP_ON_STACK));
