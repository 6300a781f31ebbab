// The digest's command line:
//   domain_digest [--calc C]... [--from N] [--to N] [--stride S] [--jobs J]
#pragma once

#include <cstdint>
#include <string>

namespace digest {

struct Options {
  bool calculation[5] = {};  // by menu number; none named: all four
  std::int32_t from = -32768;
  std::int32_t to = 32767;
  std::int32_t stride = 1;
  std::int32_t jobs = 0;  // 0: every core
  bool help = false;
};

inline constexpr char kUsage[] =
    "usage: domain_digest [--calc C]... [--from N] [--to N] [--stride S] [--jobs J]\n"
    "  For each calculation C (1 to 4; all four unless named) and each stored N\n"
    "  from --from to --to (-32768 to 32767) in steps of --stride, writes\n"
    "  \"C N H\": H the FNV-1a 64 of the result lines for every K, 205 for an\n"
    "  overflow. Progress and the output's SHA-256 go to standard error.\n";

// The options in argv, or an error message (empty when they are sound).
std::string parseOptions(int argc, const char* const* argv, Options& options);

}  // namespace digest
