// The software extended type's fast layer against its exact routines
// (fast_layer_checks.h), one test per path, on every native build.
#include <gtest/gtest.h>

#include "platform/soft/soft_control.h"
#include "platform/fast_layer_checks.h"

namespace {

class FastLayer : public testing::TestWithParam<fast_layer_checks::Check> {};

TEST_P(FastLayer, MatchesTheExactRoutines) {
  const fast_layer_checks::Check& check = GetParam();
  fast_layer_checks::Tally tally{check.name};
  platform::soft::controlWord = fast_layer_checks::kRunWord;
  check.run(tally);
  EXPECT_EQ(tally.failures, 0) << check.name << ": mismatches printed above";
  EXPECT_GT(tally.taken, 0) << check.name << ": the fast path took nothing";
}

INSTANTIATE_TEST_SUITE_P(Paths, FastLayer, testing::ValuesIn(fast_layer_checks::kChecks),
                         [](const testing::TestParamInfo<fast_layer_checks::Check>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
