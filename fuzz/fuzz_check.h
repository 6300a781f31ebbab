// What the fuzz targets share: a failed property aborts, which libFuzzer
// records as a crash and the corpus replay under CTest reports as a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// A little-endian field of the input: the corpus means the same on every
// processor, the big-endian s390x among them.
template <typename T>
T littleEndianField(const std::uint8_t* bytes) {
  std::make_unsigned_t<T> value = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<std::make_unsigned_t<T>>(value << 8 | bytes[i]);
  return static_cast<T>(value);
}
