// SHA-256 (FIPS 180-4), for the digest's closing line: the hash of all that
// it wrote, fed in pieces as it is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace digest {

class Sha256 {
 public:
  Sha256();
  void add(std::string_view bytes);
  // The hash of everything added, in 64 lower-case hex digits. Ends the
  // hashing: add nothing after it.
  std::string hex();

 private:
  void compress(const unsigned char* block);

  std::array<std::uint32_t, 8> state_;
  unsigned char block_[64];
  std::size_t filled_ = 0;
  std::uint64_t length_ = 0;  // bytes added
};

}  // namespace digest
