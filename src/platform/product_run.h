// A run of the dialogue's steps value := factor * value, each product
// rounded as the extended type rounds it and stored as a double, the factor
// less by decrement after each step: what Extended::productsQuietly takes
// (platform/extended.h).
#pragma once

#include <cstdint>

namespace platform {

struct ProductRun {
  std::int32_t factor;     // the next step's
  std::int32_t decrement;  // 1 for N, N - 1, ...; 0 for N at every step
  double value;
};

}  // namespace platform
