// The two routines that enter code with a frame or stack of our choosing, for
// the cdecl calling convention of 32-bit Windows: arguments on the stack,
// assembly names with a leading underscore. No unwind data: 32-bit Windows
// dispatches exceptions through the registration records on the stack, not
// through tables, and frames follow the ebp chain (frames_i386.cpp). No
// endbr32 landing pads either: the Windows builds get no -fcf-protection
// (cmake/hardening.cmake), so nothing claims them.
#include "platform/asm_routine.h"
#include "platform/cpu.h"
#include "platform/frames.h"

// 4(%esp) = routine. The push and 8 bytes of padding leave the stack 16-byte
// aligned for the call, as the Linux entry does. ebp = 0 is what routine's
// prologue then saves as its parent frame.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN) R"(
    movl 4(%esp), %eax
    pushl %ebp
    subl $8, %esp
    xorl %ebp, %ebp
    call *%eax
    ud2
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN));

// 4(%esp) = stackTop, 8(%esp) = routine, 12(%esp) = argument. The argument
// goes 16 bytes below the new stack's top, a null return address below it.
asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_JUMP_ON_STACK) R"(
    movl 4(%esp), %ecx
    movl 8(%esp), %edx
    movl 12(%esp), %eax
    leal -16(%ecx), %esp
    movl %eax, (%esp)
    pushl $0
    jmp *%edx
)" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_JUMP_ON_STACK));
