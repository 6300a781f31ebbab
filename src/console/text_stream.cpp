#include "console/text_stream.h"

#include "console/io_result.h"

namespace console {

namespace {

TextStream inputStream;
TextStream outputStream;

// Its count of bytes written lives in memory, which a routine that holds it
// needs a frame for (in the module, on the program's own stack: bench/
// README.md, "The shapes that the module's speed asks for"): inline in the
// line end, which writes every time, and out of line (flushOutput) for
// appending, which seldom does.
[[gnu::always_inline]] inline void flush(TextStream& stream) {
  std::uint32_t written = 0;
  if (!platform::writeBytes(stream.handle, stream.buffer, stream.pending, &written)) {
    ioResult = osErrorToIoResult(platform::lastError());
  }
  if (written != stream.pending) ioResult = kWriteFailed;
  stream.pending = 0;  // what was not written is dropped
}

[[gnu::noinline]] void flushOutput(TextStream& stream) { flush(stream); }

// Puts count bytes from source, or count blanks when source is null, at the
// end of the buffer, where they fit.
inline void put(TextStream& stream, const char* source, std::uint32_t count) {
  if (source) {
    copyShort(stream.buffer + stream.pending, source, count);
  } else {
    fillShort(stream.buffer + stream.pending, ' ', count);
  }
  stream.pending += count;
}

// Appends count bytes from source, or count blanks when source is null,
// writing the buffer out each time it fills. Appending goes on to the end
// even if one of those writes fails.
[[gnu::noinline]] void appendInParts(TextStream& stream, const char* source, std::uint32_t count) {
  for (;;) {
    const std::uint32_t free = TextStream::kBufferSize - stream.pending;
    const std::uint32_t n = count < free ? count : free;
    put(stream, source, n);
    if (n == count) return;
    if (source) source += n;
    flushOutput(stream);
    count -= n;
  }
}

// The usual case, a text that fits in what is left of the buffer, on its
// own: no loop, and no write.
void append(TextStream& stream, const char* source, std::uint32_t count) {
  if (count <= TextStream::kBufferSize - stream.pending) [[likely]] {
    put(stream, source, count);
    return;
  }
  appendInParts(stream, source, count);
}

// The state check shared by the output operations; false when they must stop.
bool readyForOutput(const TextStream& stream) {
  if (ioResult != 0) return false;
  if (stream.mode == StreamMode::output) return true;
  ioResult = stream.mode == StreamMode::input ? kNotOpenForOutput : kStreamClosed;
  return false;
}

}  // namespace

void openStream(TextStream& stream, platform::Handle handle, StreamMode mode) {
  stream.handle = handle;
  stream.mode = mode;
  stream.fill = 0;
  stream.readPosition = 0;
  stream.pending = 0;
}

TextStream& standardInput() { return inputStream; }
TextStream& standardOutput() { return outputStream; }

void writeText(TextStream& stream, const char* text, std::size_t length, std::int32_t width) {
  if (!readyForOutput(stream)) return;
  auto signedLength = static_cast<std::int32_t>(length);
  if (width > signedLength) append(stream, nullptr, static_cast<std::uint32_t>(width - signedLength));
  append(stream, text, static_cast<std::uint32_t>(length));
}

void writeInteger(TextStream& stream, std::int32_t value, std::int32_t width) {
  if (ioResult != 0) return;
  writeText(stream, formatInteger(value).view(), width);
}

void writeLineEnd(TextStream& stream) {
  if (!readyForOutput(stream)) return;
  append(stream, kLineEnd.data(), static_cast<std::uint32_t>(kLineEnd.size()));
  flush(stream);
}

ShortText formatInteger(std::int32_t value) {
  char digits[10];
  int count = 0;
  // Work on the magnitude as unsigned so that -2147483648 needs no special case.
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                      : static_cast<std::uint32_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortText text;
  if (value < 0) text.push('-');
  while (count > 0) text.push(digits[--count]);
  return text;
}

// A device error (write-protected, unknown unit, ..., general failure) gives
// 150 to 162, one of the "access denied" kind gives 5, and any other code
// passes through. Which platform codes fall into which group is the
// platform's table.
std::uint16_t osErrorToIoResult(platform::ErrorCode osError) {
  if (std::uint32_t device = platform::deviceErrorNumber(osError)) {
    return static_cast<std::uint16_t>(device + 131);
  }
  if (platform::isAccessError(osError)) return 5;
  auto code = static_cast<std::uint16_t>(osError);
  return code != 0 ? code : 162;  // a failed call must leave some code
}

}  // namespace console
