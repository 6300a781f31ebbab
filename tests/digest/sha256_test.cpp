// The digest's SHA-256 on the standard's own examples, and on lengths about
// the padding's edges, fed whole and in pieces.
#include <gtest/gtest.h>

#include <string>

#include "digest/sha256.h"

namespace {

std::string hashOf(const std::string& bytes, std::size_t piece) {
  digest::Sha256 sha;
  for (std::size_t at = 0; at < bytes.size(); at += piece) sha.add(std::string_view(bytes).substr(at, piece));
  return sha.hex();
}

struct Vector {
  std::string bytes;
  const char* hex;
};

TEST(Sha256, KnownVectorsWholeAndInPieces) {
  const Vector vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      // About the padding's edges (coreutils' sha256sum).
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : vectors) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{100000}}) {
      EXPECT_EQ(hashOf(v.bytes, piece), v.hex) << v.bytes.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
