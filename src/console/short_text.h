// A text of at most 255 bytes in a fixed buffer: every text that passes
// through the output operations fits, and none of them allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace console {

// Covers count bytes in a few moves of 8, 4, 2 or 1 bytes, the last one
// overlapping the one before: move(at, word) for each, with a word of the
// move's size. The texts are tens of bytes, too few for a general copy or
// fill of memory, which in the module is a call out of it (bench/README.md,
// "The shapes that the module's speed asks for"); no loop but the one over
// whole words, which the module's build keeps a loop. Checked by
// CopyShort.CopiesAndFillsExactlyCountBytes.
template <typename Move>
inline void inShortMoves(std::size_t count, Move move) {
  if (count >= 8) {
    for (std::size_t at = 0; at + 8 < count; at += 8) move(at, std::uint64_t{});
    move(count - 8, std::uint64_t{});
  } else if (count >= 4) {
    move(0, std::uint32_t{});
    move(count - 4, std::uint32_t{});
  } else if (count >= 2) {
    move(0, std::uint16_t{});
    move(count - 2, std::uint16_t{});
  } else if (count == 1) {
    move(0, std::uint8_t{});
  }
}

// Copies count bytes (no overlap).
inline void copyShort(void* to, const void* from, std::size_t count) {
  auto* target = static_cast<unsigned char*>(to);
  const auto* source = static_cast<const unsigned char*>(from);
  inShortMoves(count, [&](std::size_t at, auto word) {
    std::memcpy(&word, source + at, sizeof word);
    std::memcpy(target + at, &word, sizeof word);
  });
}

// Sets count bytes to c, a word of copies of c at a time.
inline void fillShort(void* to, unsigned char c, std::size_t count) {
  auto* target = static_cast<unsigned char*>(to);
  const std::uint64_t pattern = 0x0101010101010101u * c;
  inShortMoves(count, [&](std::size_t at, auto word) {
    word = static_cast<decltype(word)>(pattern);
    std::memcpy(target + at, &word, sizeof word);
  });
}

class ShortText {
 public:
  static constexpr std::size_t kCapacity = 255;

  ShortText() = default;
  explicit ShortText(std::string_view text) { append(text); }
  // Only the bytes in use are copied: the texts are short, the buffer is not.
  ShortText(const ShortText& other) : size_(other.size_) { copyShort(chars_, other.chars_, size_); }
  ShortText& operator=(const ShortText& other) {
    size_ = other.size_;
    copyShort(chars_, other.chars_, size_);
    return *this;
  }

  std::size_t size() const { return size_; }
  std::string_view view() const { return {chars_, size_}; }
  char& operator[](std::size_t index) { return chars_[index]; }
  char operator[](std::size_t index) const { return chars_[index]; }

  // Bytes past the capacity are dropped.
  void append(std::string_view text) {
    std::size_t n = text.size() < kCapacity - size_ ? text.size() : kCapacity - size_;
    copyShort(chars_ + size_, text.data(), n);
    size_ += n;
  }
  void push(char c) {
    if (size_ < kCapacity) chars_[size_++] = c;
  }

  // Inserts count copies of c before index (0-based), keeping the capacity.
  // The few bytes after it move one by one, as erase moves them. Once for
  // all its callers: a few times a text.
  [[gnu::noinline]] void insert(std::size_t index, std::size_t count, char c) {
    if (index > size_) index = size_;
    if (count > kCapacity - size_) count = kCapacity - size_;
    for (std::size_t at = size_; at > index; --at) chars_[at - 1 + count] = chars_[at - 1];
    fillShort(chars_ + index, static_cast<unsigned char>(c), count);
    size_ += count;
  }
  void erase(std::size_t index) {
    for (std::size_t at = index; at + 1 < size_; ++at) chars_[at] = chars_[at + 1];
    --size_;
  }
  void truncate(std::size_t size) {
    if (size < size_) size_ = size;
  }

 private:
  char chars_[kCapacity];
  std::size_t size_ = 0;
};

}  // namespace console
