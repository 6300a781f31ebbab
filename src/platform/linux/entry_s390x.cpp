// The two routines that enter code with a frame or stack of our choosing, for
// the s390x ELF ABI, built with back chains (-mbackchain).
#include "platform/asm_routine.h"
#include "platform/cpu.h"
#include "platform/frames.h"

// r2 = routine. The frame made here is the 160 bytes a callee may use in
// its caller's frame (the back chain, and the save area where it keeps r6 to
// r15), with a null back chain, which ends every walk at it
// (frames_s390x.cpp). r11, the frame pointer, is set to it too: a routine
// that calls none makes no frame, and keeps the caller's r11 in a floating-
// point register while it uses r11 for its own.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN) R"(
    stmg %r11, %r15, 88(%r15)
    .cfi_offset %r14, -48
    aghi %r15, -160
    .cfi_def_cfa_offset 320
    xc 0(160, %r15), 0(%r15)
    lgr %r11, %r15
    basr %r14, %r2
    .long 0
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN));

// r2 = stackTop, r3 = routine, r4 = argument. The routine finds below the top
// a frame of 160 bytes for its saves, with a null back chain.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_JUMP_ON_STACK) R"(
    lay %r15, -160(%r2)
    xc 0(160, %r15), 0(%r15)
    lgr %r11, %r15
    lgr %r2, %r4
    lghi %r14, 0
    br %r3
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_JUMP_ON_STACK));
