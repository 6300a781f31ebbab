// Built with control-flow protection (-fcf-protection on x86, a packager's
// -mbranch-protection on AArch64), the program claims that every routine an
// indirect branch may reach begins with a landing pad. The compiler sees to
// its own routines; the assembly entry routines of
// src/platform/linux/entry_*.cpp and src/platform/entry_i386.cpp carry
// theirs by hand, and a rewrite that
// drops one would go unnoticed on every machine that does not enforce the
// claim, which is all of them here. So their first instruction is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/cpu.h"
#include "platform/frames.h"

namespace {

#if defined(__x86_64__) && defined(__CET__) && (__CET__ & 1)
#define CALCOMB_PAD 1
constexpr std::uint32_t kPad = 0xFA1E0FF3;  // endbr64: F3 0F 1E FA
const char* const kPadName = "endbr64";
#elif defined(__i386__) && defined(__CET__) && (__CET__ & 1)
#define CALCOMB_PAD 1
constexpr std::uint32_t kPad = 0xFB1E0FF3;  // endbr32: F3 0F 1E FB
const char* const kPadName = "endbr32";
#elif defined(__aarch64__) && defined(__ARM_FEATURE_BTI_DEFAULT)
#define CALCOMB_PAD 1
constexpr std::uint32_t kPad = 0xD503245F;  // bti c
const char* const kPadName = "bti c";
#endif

#if defined(CALCOMB_PAD)
std::uint32_t firstWord(const void* routine) {
  std::uint32_t word;
  std::memcpy(&word, routine, sizeof word);
  return word;
}
#endif

TEST(LandingPads, AssemblyEntryRoutinesBeginWithOne) {
#if defined(CALCOMB_PAD)
  EXPECT_EQ(firstWord(reinterpret_cast<const void*>(&platform::callWithEmptyFrameChain)), kPad)
      << "callWithEmptyFrameChain does not begin with " << kPadName;
  EXPECT_EQ(firstWord(reinterpret_cast<const void*>(&platform::jumpOnStack)), kPad)
      << "jumpOnStack does not begin with " << kPadName;
#else
  GTEST_SKIP() << "built without control-flow protection";
#endif
}

}  // namespace
