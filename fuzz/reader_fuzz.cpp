// The number reader over input whose reads are cut at fuzzer-chosen sizes:
// however the reads split the bytes, the numbers, the errors and the line
// handling must be the same as with one byte per read and with whole
// 256-byte reads.
//
// Input: byte 0 holds the count S of split sizes (low 4 bits) and whether
// the input ends in a failed read instead of an end (bit 4); bytes 1 to 4
// are the pattern of operations (bit set: readInteger, clear: readLineEnd,
// cycled); the next S bytes are read sizes (each plus one); the rest is the
// input itself.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/io_result.h"
#include "console/text_stream.h"
#include "fuzz_check.h"
#include "platform/os.h"

namespace {

struct Feed {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  const std::uint8_t* splits = nullptr;
  std::size_t splitCount = 0;
  std::size_t nextSplit = 0;
  bool endsInError = false;
};

Feed feed;

bool splitRead(platform::Handle, void* buffer, std::uint32_t size, std::uint32_t* count, platform::ErrorCode* error) {
  *count = 0;
  if (feed.at == feed.size) {
    if (!feed.endsInError) return true;
    *error = EIO;
    return false;
  }
  std::size_t chunk = size;
  if (feed.splitCount != 0) {
    std::size_t cut = static_cast<std::size_t>(feed.splits[feed.nextSplit]) + 1;
    feed.nextSplit = (feed.nextSplit + 1) % feed.splitCount;
    if (cut < chunk) chunk = cut;
  }
  if (chunk > feed.size - feed.at) chunk = feed.size - feed.at;
  std::memcpy(buffer, feed.data + feed.at, chunk);
  feed.at += chunk;
  *count = static_cast<std::uint32_t>(chunk);
  return true;
}

bool noWrite(platform::Handle, const void*, std::uint32_t, std::uint32_t* count, platform::ErrorCode* error) {
  *count = 0;
  *error = EIO;
  return false;
}
void noWait(platform::Handle, bool) {}

struct Step {
  bool integer;
  bool found;
  std::int32_t value;
  std::uint16_t ioResult;
  std::size_t consumed;  // input bytes taken so far, buffered ones excluded

  bool operator==(const Step&) const = default;
};

// Runs the operations until the input ends or an error is pending, as the
// dialogue would (it stops at the first error).
std::vector<Step> run(const std::uint8_t* input, std::size_t size, const std::uint8_t* splits,
                      std::size_t splitCount, bool endsInError, std::uint32_t pattern) {
  feed = Feed{input, size, 0, splits, splitCount, 0, endsInError};
  console::TextStream& in = console::standardInput();
  console::openStream(in, 0, console::StreamMode::input);
  console::ioResult = 0;

  std::vector<Step> steps;
  const std::size_t limit = 2 * size + 8;  // every operation but the last consumes a byte
  for (std::size_t i = 0; i < limit; ++i) {
    bool integer = (pattern >> (i % 32)) & 1;
    Step step{integer, false, 0, 0, 0};
    if (integer) {
      step.found = console::readInteger(in, step.value);
    } else {
      console::readLineEnd(in);
    }
    step.ioResult = console::ioResult;
    step.consumed = feed.at - (in.fill - in.readPosition);
    steps.push_back(step);
    if (console::ioResult != 0) break;
    if (integer && !step.found) break;  // the input has ended
  }
  console::ioResult = 0;
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::size_t splitCount = data[0] & 15;
  bool endsInError = (data[0] & 16) != 0;
  std::uint32_t pattern = littleEndianField<std::uint32_t>(data + 1);
  if (pattern == 0) pattern = 1;  // at least one read of a number per round
  if (size < 5 + splitCount) return 0;
  const std::uint8_t* splits = data + 5;
  const std::uint8_t* input = splits + splitCount;
  std::size_t inputSize = size - 5 - splitCount;

  platform::IoFunctions previous = platform::replaceIoForTesting({splitRead, noWrite, noWait});
  const std::uint8_t oneByte = 0;
  const std::uint8_t wholeBuffer = 255;
  std::vector<Step> cut = run(input, inputSize, splits, splitCount, endsInError, pattern);
  std::vector<Step> bytewise = run(input, inputSize, &oneByte, 1, endsInError, pattern);
  std::vector<Step> whole = run(input, inputSize, &wholeBuffer, 1, endsInError, pattern);
  platform::replaceIoForTesting(previous);

  FUZZ_CHECK(cut == bytewise);
  FUZZ_CHECK(whole == bytewise);
  return 0;
}
