// The input side of the text streams: refills, blank skipping, the numeric
// token and its syntax, and the discarding of a line's rest.
#include "console/io_result.h"
#include "console/text_stream.h"

namespace console {

namespace {

constexpr unsigned char kCtrlZ = 26;
constexpr unsigned char kBlankMax = 32;  // every byte from 0 to 32 is a blank

bool exhausted(const TextStream& stream) { return stream.readPosition >= stream.fill; }
unsigned char current(const TextStream& stream) { return stream.buffer[stream.readPosition]; }

// One read of up to a buffer's worth. A failure reads as end of input; unless
// the writer has merely gone, it also leaves its code for ioCheck. Looks at no
// pending ioResult.
void refill(TextStream& stream) {
  std::uint32_t got = 0;
  if (!platform::readBytes(stream.handle, stream.buffer, TextStream::kBufferSize, &got)) {
    platform::ErrorCode error = platform::lastError();
    if (!platform::isBrokenPipe(error)) ioResult = osErrorToIoResult(error);
    got = 0;
  }
  stream.fill = got;
  stream.readPosition = 0;
}

// Consumes the current byte; refills at once if that empties the buffer.
void advance(TextStream& stream) {
  ++stream.readPosition;
  if (exhausted(stream)) refill(stream);
}

bool checkInputMode(const TextStream& stream) {
  if (stream.mode == StreamMode::input) return true;
  ioResult = stream.mode == StreamMode::closed ? kStreamClosed : kNotOpenForInput;
  return false;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;  // a digit of no base
}

// Nothing left after a read that gave no bytes, or a Ctrl-Z reached.
bool atEndOfInput(const TextStream& stream) {
  return exhausted(stream) || current(stream) == kCtrlZ;
}

// Sign, optional base prefix ($ hex, % binary, & octal, 0x/0X hex), digits.
// Decimal tokens are limited to the signed 32-bit range, prefixed ones to 32
// bits of any pattern: "$FFFFFFFF" is -1 and "-$FFFFFFFF" is 1. The token as
// address and length: a view by value goes through memory on 32-bit
// WebAssembly, at every number read.
bool parseToken(const char* text, std::size_t length, std::int32_t& value) {
  const std::string_view token(text, length);
  std::size_t at = 0;
  bool negative = false;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
    negative = token[at] == '-';
    ++at;
  }
  std::uint32_t base = 10;
  std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::string_view rest = token.substr(at);
  if (!rest.empty() && (rest[0] == '$' || rest[0] == '%' || rest[0] == '&')) {
    base = rest[0] == '$' ? 16 : rest[0] == '%' ? 2 : 8;
    at += 1;
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    at += 2;
  }
  if (base != 10) limit = 4294967295u;
  if (at == token.size()) return false;  // a sign or prefix alone

  std::uint64_t accumulated = 0;
  for (; at < token.size(); ++at) {
    auto digit = static_cast<std::uint32_t>(digitValue(token[at]));
    if (digit >= base) return false;
    accumulated = accumulated * base + digit;
    if (accumulated > limit) return false;
  }
  auto bits = static_cast<std::uint32_t>(accumulated);
  if (negative) bits = 0u - bits;
  value = static_cast<std::int32_t>(bits);
  return true;
}

}  // namespace

bool parseInteger(std::string_view token, std::int32_t& value) { return parseToken(token.data(), token.size(), value); }

bool readInteger(TextStream& stream, std::int32_t& destination) {
  destination = 0;
  if (ioResult != 0) return false;
  if (!checkInputMode(stream)) return false;
  if (exhausted(stream)) refill(stream);

  while (!atEndOfInput(stream) && current(stream) <= kBlankMax) advance(stream);
  if (atEndOfInput(stream)) return false;

  char token[ShortText::kCapacity];
  std::size_t length = 0;
  while (length < sizeof token && !atEndOfInput(stream) && current(stream) > kBlankMax) {
    token[length++] = static_cast<char>(current(stream));
    advance(stream);
  }

  std::int32_t value;
  if (parseToken(token, length, value)) {
    destination = value;
  } else {
    ioResult = kBadNumber;  // replaces any code a refill left during this call
  }
  return true;
}

void readLineEnd(TextStream& stream) {
  if (ioResult != 0) return;
  if (!checkInputMode(stream)) return;
  if (exhausted(stream)) {
    refill(stream);
    if (exhausted(stream)) return;
  }
  if (current(stream) == kCtrlZ) return;
  for (;;) {
    unsigned char byte = current(stream);
    ++stream.readPosition;
    // No refill after an LF: a console line is done with, without waiting.
    if (byte == '\n') return;
    if (exhausted(stream)) {
      refill(stream);
      if (exhausted(stream)) return;
    }
    if (current(stream) == kCtrlZ) return;
    if (byte == '\r') {
      if (current(stream) == '\n') ++stream.readPosition;
      return;
    }
  }
}

}  // namespace console
