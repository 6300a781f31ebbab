// The pieces of the platform layer that depend on the processor alone.
#pragma once

namespace platform {

// Enters routine(argument) with the stack pointer at stackTop (16-byte
// aligned), as a call with nothing to return to. Signal-safe.
[[noreturn]] void jumpOnStack(void* stackTop, void (*routine)(const void*), const void* argument);

// Whether the instruction at address is a prefetch, whose faults are no
// faults of the program. On x86-64: 0F 0D or 0F 18 after at most 14 prefix
// bytes, REX prefixes among them. Unreadable code counts as no prefetch.
// Signal-safe.
bool isPrefetchInstruction(const void* address);

}  // namespace platform
