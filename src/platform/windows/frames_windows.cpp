// Frames on Windows x64: the compiler keeps a frame pointer, but may point it
// anywhere within 240 bytes of the stack pointer, so where a frame keeps its
// caller's frame pointer and its return address is told by the routine's
// unwind data. This replays that data from the frame pointer, reading every
// word with ReadProcessMemory, so that no frame, however broken, can fault.
#include "platform/frames.h"
#include "platform/os.h"
#include "platform/windows/win32.h"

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
  return ReadProcessMemory(reinterpret_cast<const void*>(address), value, sizeof *value);
}

}  // namespace

bool readFrameLink(const void* frame, const void* codeAddress, FrameLink* link) {
  std::uintptr_t imageBase = 0;
  std::uintptr_t info = 0;
  if (!win32::findUnwindInfo(codeAddress, &imageBase, &info)) return false;

  unsigned char header[4];
  if (!ReadProcessMemory(reinterpret_cast<const void*>(info), header, sizeof header)) return false;
  if ((header[3] & 15) != kRbp) return false;  // the routine keeps no frame pointer
  const auto framePointer = reinterpret_cast<std::uintptr_t>(frame);
  // The stack pointer when the prologue set the frame pointer. The codes
  // come in the reverse order of the prologue: those before the one that
  // set it undo what came after, which the frame pointer already accounts
  // for; from that one on, they are replayed from here.
  const std::uintptr_t base = framePointer - (header[3] >> 4) * 16u;
  bool fromBase = false;
  std::uintptr_t stack = base;
  std::uintptr_t savedFramePointer = framePointer;  // unchanged unless the routine saved it

  for (int depth = 0; depth < 32; ++depth) {  // chained unwind data, followed a bounded number of times
    if (!ReadProcessMemory(reinterpret_cast<const void*>(info), header, sizeof header)) return false;
    unsigned count = header[2];
    std::uint16_t codes[256];
    if (count > 0 && !ReadProcessMemory(reinterpret_cast<const void*>(info + 4), codes, count * 2u)) return false;
    for (unsigned i = 0; i < count; ++i) {
      unsigned operation = (codes[i] >> 8) & 15;
      unsigned operationInfo = codes[i] >> 12;
      if (operation == kSetFramePointer) {
        fromBase = true;
        continue;
      }
      if (!fromBase) {  // after the frame pointer was set: only step over its slots
        if (operation == kAllocLarge) i += operationInfo == 0 ? 1 : 2;
        if (operation == kSaveNonVolatile || operation == kSaveXmm128) i += 1;
        if (operation == kSaveNonVolatileFar || operation == kSaveXmm128Far) i += 2;
        if (operation == kPushMachineFrame) return false;
        continue;
      }
      switch (operation) {
        case kPushNonVolatile:
          if (operationInfo == kRbp && !readWord(stack, &savedFramePointer)) return false;
          stack += 8;
          break;
        case kAllocLarge:
          if (operationInfo == 0) {
            if (i + 1 >= count) return false;
            stack += codes[i + 1] * 8u;
            i += 1;
          } else {
            if (i + 2 >= count) return false;
            stack += codes[i + 1] | (std::uint32_t{codes[i + 2]} << 16);
            i += 2;
          }
          break;
        case kAllocSmall: stack += operationInfo * 8u + 8; break;
        case kSaveNonVolatile:
          if (i + 1 >= count) return false;
          if (operationInfo == kRbp && !readWord(base + codes[i + 1] * 8u, &savedFramePointer)) return false;
          i += 1;
          break;
        case kSaveNonVolatileFar:
          if (i + 2 >= count) return false;
          if (operationInfo == kRbp &&
              !readWord(base + (codes[i + 1] | (std::uint32_t{codes[i + 2]} << 16)), &savedFramePointer)) {
            return false;
          }
          i += 2;
          break;
        case kSaveXmm128: i += 1; break;
        case kSaveXmm128Far: i += 2; break;
        default: return false;  // a machine frame, or data this walk does not know
      }
    }
    if ((header[0] >> 3 & kChainInfo) == 0) break;
    // The chained RUNTIME_FUNCTION follows the codes, at an even count.
    std::uint32_t chained[3];
    if (!ReadProcessMemory(reinterpret_cast<const void*>(info + 4 + ((count + 1) & ~1u) * 2u), chained,
                           sizeof chained)) {
      return false;
    }
    info = imageBase + chained[2];
  }

  if (!fromBase) return false;
  const void* returnAddress = nullptr;
  if (!readWord(stack, &returnAddress)) return false;
  link->parent = reinterpret_cast<const void*>(savedFramePointer);
  link->returnAddress = returnAddress;
  return true;
}

}  // namespace platform
