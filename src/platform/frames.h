// Stack frames as the frame-pointer chain lays them out on x86-64, i386 and
// AArch64 alike: each frame holds its caller's frame pointer, and above it the
// return address into the caller (32-bit ARM keeps the same pair one word
// below its frame pointer: linux/frames_arm.cpp). The build keeps frame
// pointers so that this chain exists.
#pragma once

namespace platform {

struct FrameLink {
  const void* parent;         // the caller's frame, or null at the outermost one
  const void* returnAddress;  // where the frame returns to in its caller
};

// Reads the link of frame, the frame of the routine that codeAddress lies in;
// false when it cannot be read. Never faults. Signal-safe. (Where the
// compiler lays frames out as the chain above, codeAddress is not needed; on
// Windows the routine's unwind data says where in its frame the link is.)
bool readFrameLink(const void* frame, const void* codeAddress, FrameLink* link);

// The frame of the routine that called the routine owning frame (in which
// codeAddress lies); null when it cannot be read.
inline const void* callerFrame(const void* frame, const void* codeAddress) {
  FrameLink link;
  return readFrameLink(frame, codeAddress, &link) ? link.parent : nullptr;
}

// The frame of the routine it stands in, for callerFrame. WebAssembly keeps
// its frames out of the program's reach, and a frame address there would
// only give the routine a frame on the program's own stack, at every call:
// null, which callerFrame answers with null, as it does there anyway.
#if defined(__wasm__)
#define CALCOMB_FRAME_ADDRESS() (static_cast<const void*>(nullptr))
#else
#define CALCOMB_FRAME_ADDRESS() (static_cast<const void*>(__builtin_frame_address(0)))
#endif

// Calls routine with an empty frame chain: routine's frame has a null parent,
// so a walk that starts inside it ends there and never lists its caller.
// routine must not return.
[[noreturn]] void callWithEmptyFrameChain(void (*routine)());

// On s390x the compiler's frame address is the routine's caller's stack
// pointer; the chain's frames are the routines' own, in the frame pointer
// r11 (frames_s390x.cpp), read where the routine runs.
#if defined(__s390x__)
[[gnu::always_inline]] inline const void* frameRegister() {
  const void* frame;
  asm volatile("lgr %0, %%r11" : "=d"(frame));
  return frame;
}
#undef CALCOMB_FRAME_ADDRESS
#define CALCOMB_FRAME_ADDRESS() (::platform::frameRegister())
#endif

}  // namespace platform
