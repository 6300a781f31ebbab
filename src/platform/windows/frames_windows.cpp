// Frames on Windows x64: the compiler keeps a frame pointer, but may point it
// anywhere within 240 bytes of the stack pointer, so where a frame keeps its
// caller's frame pointer and its return address is told by the routine's
// unwind data. This replays that data from the frame pointer, reading every
// word with readMemory, so that no frame, however broken, can fault.
#include <windows.h>

#include "platform/frames.h"
#include "platform/os.h"

namespace platform {

namespace {

constexpr unsigned kRbp = 5;
constexpr unsigned kChainInfo = 4;  // UNW_FLAG_CHAININFO

enum Operation : unsigned {
  kPushNonVolatile = 0,
  kAllocLarge = 1,
  kAllocSmall = 2,
  kSetFramePointer = 3,
  kSaveNonVolatile = 4,
  kSaveNonVolatileFar = 5,
  kSaveXmm128 = 8,
  kSaveXmm128Far = 9,
  kPushMachineFrame = 10,
};

template <typename T>
bool readWord(std::uintptr_t address, T* value) {
  return readMemory(reinterpret_cast<const void*>(address), value, sizeof *value);
}

// The unwind data of the routine that address lies in: the image base and
// the UNWIND_INFO's address; false for an address in no routine with unwind
// data. Never faults.
bool findUnwindInfo(const void* address, std::uintptr_t* imageBase, std::uintptr_t* unwindInfo) {
  DWORD64 base = 0;
  RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(address), &base, nullptr);
  if (function == nullptr) return false;
  *imageBase = base;
  *unwindInfo = base + function->UnwindData;
  return true;
}

// The unwind codes replayed from the frame pointer: the stack pointer when
// the prologue set the frame pointer (base), the stack pointer as the codes
// after that one move it, and the caller's frame pointer once found.
struct Replay {
  std::uintptr_t base;
  std::uintptr_t stack;
  std::uintptr_t savedFramePointer;  // unchanged unless the routine saved it
  bool fromBase;
};

// How many code slots an operation takes beyond its own.
unsigned extraSlots(unsigned operation, unsigned operationInfo) {
  switch (operation) {
    case kAllocLarge: return operationInfo == 0 ? 1 : 2;
    case kSaveNonVolatile:
    case kSaveXmm128: return 1;
    case kSaveNonVolatileFar:
    case kSaveXmm128Far: return 2;
    default: return 0;
  }
}

// One code and its extra slots (codes[0] is the code). The codes come in the
// reverse order of the prologue: those before the one that set the frame
// pointer undo what came after, which the frame pointer already accounts
// for; from that one on, they are replayed from base. False for data this
// walk does not know, or a word it cannot read.
bool replayCode(const std::uint16_t* codes, Replay& replay) {
  unsigned operation = (codes[0] >> 8) & 15;
  unsigned operationInfo = codes[0] >> 12;
  if (operation == kSetFramePointer) {
    replay.fromBase = true;
    return true;
  }
  if (operation == kPushMachineFrame) return false;
  if (!replay.fromBase) return true;
  bool savesFramePointer = operationInfo == kRbp;
  switch (operation) {
    case kPushNonVolatile:
      if (savesFramePointer && !readWord(replay.stack, &replay.savedFramePointer)) return false;
      replay.stack += 8;
      return true;
    case kAllocLarge:
      replay.stack += operationInfo == 0 ? codes[1] * 8u : codes[1] | (std::uint32_t{codes[2]} << 16);
      return true;
    case kAllocSmall: replay.stack += operationInfo * 8u + 8; return true;
    case kSaveNonVolatile:
      return !savesFramePointer || readWord(replay.base + codes[1] * 8u, &replay.savedFramePointer);
    case kSaveNonVolatileFar:
      return !savesFramePointer ||
             readWord(replay.base + (codes[1] | (std::uint32_t{codes[2]} << 16)), &replay.savedFramePointer);
    case kSaveXmm128:
    case kSaveXmm128Far: return true;
    default: return false;
  }
}

// Replays the codes of the UNWIND_INFO at info; *chained is the address of
// the chained UNWIND_INFO, or 0 where the chain ends.
bool replayUnwindInfo(std::uintptr_t imageBase, std::uintptr_t info, Replay& replay, std::uintptr_t* chained) {
  unsigned char header[4];
  if (!readMemory(reinterpret_cast<const void*>(info), header, sizeof header)) return false;
  unsigned count = header[2];
  std::uint16_t codes[256];
  if (count > 0 && !readMemory(reinterpret_cast<const void*>(info + 4), codes, count * 2u)) return false;
  for (unsigned i = 0; i < count; ++i) {
    unsigned extra = extraSlots((codes[i] >> 8) & 15, codes[i] >> 12);
    if (i + extra >= count || !replayCode(codes + i, replay)) return false;
    i += extra;
  }
  *chained = 0;
  if ((header[0] >> 3 & kChainInfo) == 0) return true;
  // The chained RUNTIME_FUNCTION follows the codes, at an even count.
  std::uint32_t function[3];
  if (!readMemory(reinterpret_cast<const void*>(info + 4 + ((count + 1) & ~1u) * 2u), function, sizeof function)) {
    return false;
  }
  *chained = imageBase + function[2];
  return true;
}

}  // namespace

bool readFrameLink(const void* frame, const void* codeAddress, FrameLink* link) {
  std::uintptr_t imageBase = 0;
  std::uintptr_t info = 0;
  if (!findUnwindInfo(codeAddress, &imageBase, &info)) return false;

  unsigned char header[4];
  if (!readMemory(reinterpret_cast<const void*>(info), header, sizeof header)) return false;
  if ((header[3] & 15) != kRbp) return false;  // the routine keeps no frame pointer
  const auto framePointer = reinterpret_cast<std::uintptr_t>(frame);
  const std::uintptr_t base = framePointer - (header[3] >> 4) * 16u;
  Replay replay{base, base, framePointer, false};
  // Chained unwind data, followed a bounded number of times.
  for (int depth = 0; depth < 32 && info != 0; ++depth) {
    if (!replayUnwindInfo(imageBase, info, replay, &info)) return false;
  }

  if (!replay.fromBase) return false;
  const void* returnAddress = nullptr;
  if (!readWord(replay.stack, &returnAddress)) return false;
  link->parent = reinterpret_cast<const void*>(replay.savedFramePointer);
  link->returnAddress = returnAddress;
  return true;
}

}  // namespace platform
