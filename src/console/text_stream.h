// Console text streams: standard input, standard output, and the report
// stream that the error report writes through. Operations never raise: a
// failure leaves a code in ioResult, and every operation does nothing while
// ioResult is non-zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/short_text.h"
#include "platform/os.h"

namespace console {

enum class StreamMode : std::uint8_t { closed, input, output, append };

struct TextStream {
  static constexpr std::uint32_t kBufferSize = 256;

  platform::Handle handle = -1;
  StreamMode mode = StreamMode::closed;
  std::uint32_t fill = 0;          // input: valid bytes in buffer
  std::uint32_t readPosition = 0;  // input: next unread byte
  std::uint32_t pending = 0;       // output: bytes not yet written out
  unsigned char buffer[kBufferSize];
};

void openStream(TextStream& stream, platform::Handle handle, StreamMode mode);

TextStream& standardInput();
TextStream& standardOutput();

// Reads one whole number into destination (always written; 0 unless a valid
// number was read). Returns whether a token was found; false means the input
// ended, or an error is pending, before any non-blank byte arrived.
bool readInteger(TextStream& stream, std::int32_t& destination);
// Throws away input up to and including the next line end (LF, CR LF or a
// lone CR), never reading past an LF.
void readLineEnd(TextStream& stream);

// Appends text, or value in decimal, right-aligned in a field of width
// characters by leading blanks; never cut. The dialogue and the report
// write with no field at all.
void writeText(TextStream& stream, const char* text, std::size_t length, std::int32_t width);
inline void writeText(TextStream& stream, std::string_view text, std::int32_t width = 0) {
  // The text's address and length as two scalars: the module would pass a
  // view through memory at every call of the dialogue's (bench/README.md,
  // "The shapes that the module's speed asks for").
  writeText(stream, text.data(), text.size(), width);
}
void writeInteger(TextStream& stream, std::int32_t value, std::int32_t width = 0);
// What ends every line written.
inline constexpr std::string_view kLineEnd{"\r\n", 2};

// Ends the line (kLineEnd) and writes the stream out.
void writeLineEnd(TextStream& stream);

ShortText formatInteger(std::int32_t value);

// Parses a numeric token by the reader's syntax; false if it is not one.
bool parseInteger(std::string_view token, std::int32_t& value);

// The I/O result for a failed read or write with the system's error code.
std::uint16_t osErrorToIoResult(platform::ErrorCode osError);

}  // namespace console
