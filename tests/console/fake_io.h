// Stands scripted reads and recorded writes in for the real system calls.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "console/io_result.h"
#include "console/text_stream.h"
#include "platform/os.h"

namespace fake_io {

// A failed read of the device kind, with the run-time error it becomes; the
// codes are the system's own.
#ifdef _WIN32
inline constexpr platform::ErrorCode kGeneralFailure = 31;  // ERROR_GEN_FAILURE
inline constexpr platform::ErrorCode kBrokenPipe = 109;     // ERROR_BROKEN_PIPE
#else
inline constexpr platform::ErrorCode kGeneralFailure = 5;   // EIO
inline constexpr platform::ErrorCode kBrokenPipe = 32;      // EPIPE
#endif
inline constexpr std::uint16_t kGeneralFailureResult = 162;

// One answer to a read: bytes, or a failure with an error code.
struct ReadAnswer {
  std::string bytes;
  platform::ErrorCode error = 0;
};

inline std::deque<ReadAnswer> reads;  // an empty queue answers 0 bytes: end of input
inline int readCalls = 0;
inline std::vector<std::string> writes;  // one entry per write call
inline std::uint32_t writeError = 0;     // non-zero: every write fails with it
inline std::uint32_t writeLimit = 0xFFFFFFFF;  // a short write takes only this many bytes

inline bool fakeRead(platform::Handle, void* buffer, std::uint32_t size, std::uint32_t* count,
                     platform::ErrorCode* error) {
  ++readCalls;
  *count = 0;
  if (reads.empty()) return true;
  ReadAnswer answer = reads.front();
  reads.pop_front();
  if (answer.error != 0) {
    *error = answer.error;
    return false;
  }
  if (answer.bytes.size() > size) {  // the rest stays for the next call
    reads.push_front({answer.bytes.substr(size)});
    answer.bytes.resize(size);
  }
  std::memcpy(buffer, answer.bytes.data(), answer.bytes.size());
  *count = static_cast<std::uint32_t>(answer.bytes.size());
  return true;
}

inline bool fakeWrite(platform::Handle, const void* buffer, std::uint32_t size, std::uint32_t* count,
                      platform::ErrorCode* error) {
  *count = 0;
  if (writeError != 0) {
    *error = writeError;
    writes.emplace_back();
    return false;
  }
  std::uint32_t taken = size < writeLimit ? size : writeLimit;
  writes.emplace_back(static_cast<const char*>(buffer), taken);
  *count = taken;
  return true;
}

inline int waits = 0;
inline void fakeWait(platform::Handle, bool) { ++waits; }

// Installs the fakes and fresh streams for one test; puts the real calls back.
class Scope {
 public:
  Scope() : previous_(platform::replaceIoForTesting({fakeRead, fakeWrite, fakeWait})) {
    reads.clear();
    readCalls = 0;
    waits = 0;
    writes.clear();
    writeError = 0;
    writeLimit = 0xFFFFFFFF;
    console::ioResult = 0;
    console::openStream(console::standardInput(), 0, console::StreamMode::input);
    console::openStream(console::standardOutput(), 1, console::StreamMode::output);
  }
  ~Scope() {
    platform::replaceIoForTesting(previous_);
    console::ioResult = 0;
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  platform::IoFunctions previous_;
};

inline std::string allWritten() {
  std::string all;
  for (const std::string& w : writes) all += w;
  return all;
}

}  // namespace fake_io
