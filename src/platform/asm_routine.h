// The frame of a routine written in top-level assembly (the systems'
// entry_*.cpp): its assembly name, and the directives before and after its
// body that make it a global function of the object file's format. A routine
// is written as
//
//   asm(CALCOMB_ASM_ROUTINE_BEGIN(CALCOMB_ASM_JUMP_ON_STACK) R"(
//       ...instructions...
//   )" CALCOMB_ASM_ROUTINE_END(CALCOMB_ASM_JUMP_ON_STACK));
//
// Everything here is string literals, joined by the compiler into the one
// string that asm() hands to the assembler.
#pragma once

// The assembly name of a C++ routine: the system's label prefix (an
// underscore on 32-bit Windows, none elsewhere; the compiler says which in
// __USER_LABEL_PREFIX__) before its mangled name.
#define CALCOMB_ASM_STRINGIFY(text) #text
#define CALCOMB_ASM_EXPAND_STRINGIFY(text) CALCOMB_ASM_STRINGIFY(text)
#define CALCOMB_ASM_NAME(mangled) CALCOMB_ASM_EXPAND_STRINGIFY(__USER_LABEL_PREFIX__) #mangled

// platform::callWithEmptyFrameChain(void (*)()) (frames.h).
#define CALCOMB_ASM_CALL_WITH_EMPTY_FRAME_CHAIN CALCOMB_ASM_NAME(_ZN8platform23callWithEmptyFrameChainEPFvvE)
// platform::jumpOnStack(void*, void (*)(const void*), const void*) (cpu.h).
#define CALCOMB_ASM_JUMP_ON_STACK CALCOMB_ASM_NAME(_ZN8platform11jumpOnStackEPvPFvPKvES2_)

#if defined(__ELF__)
// ELF: a function symbol with its size, and call-frame information from the
// first instruction to the last (the body adds the .cfi steps of its own
// pushes). The type is spelled %function, which the assembler takes on every
// processor, since @function would be a comment on 32-bit ARM.
#define CALCOMB_ASM_ROUTINE_BEGIN(name) \
  "\n.text\n.globl " name "\n.type " name ", %function\n" name ":\n.cfi_startproc\n"
#define CALCOMB_ASM_ROUTINE_END(name) "\n.cfi_endproc\n.size " name ", .-" name "\n"
// A step of call-frame information in a body that the two formats share.
#define CALCOMB_ASM_CFI(directive) "\n" directive "\n"
#elif defined(_WIN32)
// PE/COFF: an external function symbol (storage class 2, type 32: a
// function). COFF records no size. Unwind data, where a processor has it in
// tables (x64), is the body's to give, in the system's own directives.
#define CALCOMB_ASM_ROUTINE_BEGIN(name) "\n.text\n.globl " name "\n.def " name "; .scl 2; .type 32; .endef\n" name ":\n"
#define CALCOMB_ASM_ROUTINE_END(name) "\n"
// No call-frame information: 32-bit Windows dispatches exceptions through
// the registration records on the stack, not through tables, and frames
// follow the ebp chain (frames_chain.cpp).
#define CALCOMB_ASM_CFI(directive) ""
#else
#error "no assembly routine frame for this object file format"
#endif
