// A text of at most 255 bytes in a fixed buffer: every text that passes
// through the output operations fits, and none of them allocates.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace console {

class ShortText {
 public:
  static constexpr std::size_t kCapacity = 255;

  ShortText() = default;
  explicit ShortText(std::string_view text) { append(text); }

  std::size_t size() const { return size_; }
  std::string_view view() const { return {chars_, size_}; }
  char& operator[](std::size_t index) { return chars_[index]; }
  char operator[](std::size_t index) const { return chars_[index]; }

  // Bytes past the capacity are dropped.
  void append(std::string_view text) {
    std::size_t n = text.size() < kCapacity - size_ ? text.size() : kCapacity - size_;
    std::memcpy(chars_ + size_, text.data(), n);
    size_ += n;
  }
  void push(char c) { append(std::string_view(&c, 1)); }

  // Inserts count copies of c before index (0-based), keeping the capacity.
  void insert(std::size_t index, std::size_t count, char c) {
    if (index > size_) index = size_;
    if (count > kCapacity - size_) count = kCapacity - size_;
    std::memmove(chars_ + index + count, chars_ + index, size_ - index);
    std::memset(chars_ + index, c, count);
    size_ += count;
  }
  void erase(std::size_t index) {
    std::memmove(chars_ + index, chars_ + index + 1, size_ - index - 1);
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
