// POWER links its frames by the back chain: the first doubleword of each
// frame is the caller's stack pointer, that is the caller's frame. A routine
// saves its return address in its caller's frame, at +16. A frame whose own
// back chain is null is the outermost one (the process's first, or the one
// callWithEmptyFrameChain makes), which stands for no frame: the walk stops
// before it, as at a null parent on the processors whose chain holds one.
//
// A routine that calls none keeps its return address in the link register
// alone and never fills that doubleword, which then holds whatever an
// earlier call left there: the traceback table that the compiler puts after
// each routine says whether it saves it, and the frame of one that does not
// ends the walk, as an unreadable frame does. Where no table is found, a
// return address that does not follow a branch-and-link ends it too.
#include "platform/frames.h"

#include <cstddef>
#include <cstdint>

#include "platform/os.h"

namespace platform {

namespace {

// bl and bcl (opcodes 18 and 16), bcctrl and bclrl (19, extended 528 and
// 16), each with the link bit set.
bool followsCall(const void* returnAddress) {
  std::uint32_t word;
  if ((reinterpret_cast<std::uintptr_t>(returnAddress) & 3) != 0 ||
      !readMemory(static_cast<const char*>(returnAddress) - 4, &word, sizeof word) || (word & 1) == 0) {
    return false;
  }
  std::uint32_t opcode = word >> 26, extended = (word >> 1) & 0x3FF;
  return opcode == 18 || opcode == 16 || (opcode == 19 && (extended == 528 || extended == 16));
}

enum class SavesReturnAddress { yes, no, unknown };

// The traceback table follows the routine's last instruction behind a zero
// word, which is no instruction; its fourth byte's lowest bit says whether
// the routine saves the link register. Searched for from codeAddress on, at
// most 64 KiB, in reads of 64 words.
SavesReturnAddress tracebackOfRoutine(const void* codeAddress) {
  constexpr std::size_t kWords = 64;
  constexpr std::size_t kReach = 64 * 1024;
  auto at = reinterpret_cast<std::uintptr_t>(codeAddress) & ~std::uintptr_t{3};
  std::uint32_t words[kWords + 1];  // one more: the table's first bytes
  for (std::size_t searched = 0; searched < kReach; searched += 4 * kWords, at += 4 * kWords) {
    if (!readMemory(reinterpret_cast<const void*>(at), words, sizeof words)) return SavesReturnAddress::unknown;
    for (std::size_t i = 0; i < kWords; ++i) {
      if (words[i] != 0) continue;
      const auto* table = reinterpret_cast<const unsigned char*>(&words[i + 1]);
      return (table[3] & 1) != 0 ? SavesReturnAddress::yes : SavesReturnAddress::no;
    }
  }
  return SavesReturnAddress::unknown;
}

}  // namespace

bool readFrameLink(const void* frame, const void* codeAddress, FrameLink* link) {
  const void* parent;
  if (!readMemory(frame, &parent, sizeof parent)) return false;
  *link = {};
  if (parent == nullptr) return true;
  if (tracebackOfRoutine(codeAddress) == SavesReturnAddress::no) return false;
  const void* words[3];  // the caller's back chain, CR save and LR save
  if (!readMemory(parent, words, sizeof words)) return false;
  if (words[2] != nullptr && !followsCall(words[2])) return false;
  if (words[0] != nullptr) link->parent = parent;
  link->returnAddress = words[2];
  return true;
}

}  // namespace platform
