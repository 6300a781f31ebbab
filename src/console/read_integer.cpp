// The input side of the text streams: refills, blank skipping, the numeric
// token and its syntax, and the discarding of a line's rest.
#include "console/io_result.h"
#include "console/text_stream.h"

namespace console {

namespace {

constexpr unsigned char kCtrlZ = 26;
constexpr unsigned char kBlankMax = 32;  // every byte from 0 to 32 is a blank

bool exhausted(const TextStream& stream) { return stream.readPosition >= stream.fill; }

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

// Sign, optional base prefix ($ hex, % binary, & octal, 0x/0X hex), digits.
// Decimal tokens are limited to the signed 32-bit range, prefixed ones to 32
// bits of any pattern: "$FFFFFFFF" is -1 and "-$FFFFFFFF" is 1. The token as
// address and length, two scalars, not a view, which the module would pass
// through memory at every number read (bench/README.md, "The shapes that the
// module's speed asks for"). Out of line, as the byte loops below.
[[gnu::noinline]] bool parseToken(const char* text, std::size_t length, std::int32_t& value) {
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

// The reads below refill the buffer at one place (readWithRefills), the
// moment a byte taken empties it (a console line is taken as soon as it is
// typed), and leave the bytes to routines that work within the buffer and
// never read: in the module, whatever can be on the stack at a read pays
// for the page's host being able to suspend the program there (bench/
// README.md, "The shapes that the module's speed asks for"). Input split
// across refills is checked by Reading.NumbersAcrossBlanksLinesAndChunks,
// Reading.LineEndChecksForCrLfAcrossChunks and the fuzz target fuzz_reader
// (the same numbers however the reads split the input).

// A number's progress, kept across refills: blanks passed, then its token.
struct NumberScan {
  char token[ShortText::kCapacity];
  std::size_t length = 0;
  bool inToken = false;
};

// Goes on through the buffer (not exhausted): true once the number's scan
// is over, at its token's end (a blank, Ctrl-Z or the capacity) or at a
// Ctrl-Z before any token; false where the buffer ran out after a byte.
[[gnu::noinline]] bool scanNumber(TextStream& stream, NumberScan& scan) {
  const unsigned char* buffer = stream.buffer;
  std::uint32_t at = stream.readPosition;
  const std::uint32_t fill = stream.fill;
  bool over = true;
  for (;;) {
    const unsigned char byte = buffer[at];
    if (!scan.inToken) {
      if (byte == kCtrlZ) break;
      if (byte > kBlankMax) {
        scan.inToken = true;
        continue;
      }
    } else {
      if (scan.length == sizeof scan.token || byte <= kBlankMax) break;  // Ctrl-Z is a blank here
      scan.token[scan.length++] = static_cast<char>(byte);
    }
    if (++at >= fill) {
      over = false;
      break;
    }
  }
  stream.readPosition = at;
  return over;
}

// Goes on through the rest of a line (not exhausted): true once an LF, a
// CR LF or a lone CR ends it, or a Ctrl-Z stops it before; false where the
// buffer ran out after a byte, with *afterCr whether that byte was a CR,
// which may yet have an LF after the refill. *afterCr is false at the
// line's start.
[[gnu::noinline]] bool scanLineEnd(TextStream& stream, bool* afterCr) {
  const unsigned char* buffer = stream.buffer;
  std::uint32_t at = stream.readPosition;
  const std::uint32_t fill = stream.fill;
  bool over = true;
  if (buffer[at] == kCtrlZ) {
    // Stopped before the Ctrl-Z.
  } else if (*afterCr) {
    if (buffer[at] == '\n') ++at;
  } else {
    for (;;) {
      const unsigned char byte = buffer[at++];
      if (byte == '\n') break;
      if (at >= fill) {
        *afterCr = byte == '\r';
        over = false;
        break;
      }
      if (buffer[at] == kCtrlZ) break;
      if (byte == '\r') {
        if (buffer[at] == '\n') ++at;
        break;
      }
    }
  }
  stream.readPosition = at;
  return over;
}

// Runs scan over the buffer, refilled each time it runs out, until scan
// says it is over: true then, false where the input ended first.
template <typename Scan>
bool readWithRefills(TextStream& stream, Scan scan) {
  for (;;) {
    if (exhausted(stream)) {
      refill(stream);
      if (exhausted(stream)) return false;
    }
    if (scan()) return true;
  }
}

}  // namespace

bool parseInteger(std::string_view token, std::int32_t& value) { return parseToken(token.data(), token.size(), value); }

bool readInteger(TextStream& stream, std::int32_t& destination) {
  destination = 0;
  if (ioResult != 0) return false;
  if (!checkInputMode(stream)) return false;

  NumberScan scan;
  readWithRefills(stream, [&] { return scanNumber(stream, scan); });
  if (!scan.inToken) return false;  // the input ended, or a Ctrl-Z came, first

  std::int32_t value;
  if (parseToken(scan.token, scan.length, value)) {
    destination = value;
  } else {
    ioResult = kBadNumber;  // replaces any code a refill left during this call
  }
  return true;
}

void readLineEnd(TextStream& stream) {
  if (ioResult != 0) return;
  if (!checkInputMode(stream)) return;
  bool afterCr = false;
  readWithRefills(stream, [&] { return scanLineEnd(stream, &afterCr); });
}

}  // namespace console
