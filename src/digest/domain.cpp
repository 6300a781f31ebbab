// Where the dialogue traps, the digest goes on. Its control word is the
// run's with overflow masked, and nothing else differs: a mask acts only
// when its exception is raised, so every step that does not overflow, the
// quotient and the formatter give the same bits under either word. A store
// rounds to nearest, so a product beyond the largest double is stored, with
// overflow masked, as an infinity of its sign; and a step whose operands
// are finite (a double and an integer) stores an infinity in no other case.
// So a step that leaves an infinity is the step at which the run would have
// trapped, and the digest's loop stops there as the run would. The tests in
// tests/digest/ compare its verdicts with the real program's 205 on the
// limits of every calculation.
//
// Each N's loops are run once, at their longest, and each K's result taken
// from the values after its steps: the steps of K's loop are the first ones
// of the longest loop, the same steps in the same order.
#include "digest/domain.h"

#include <cstdio>
#include <cstring>

#include "console/io_result.h"
#include "platform/float_unit.h"
#include "platform/os.h"
#include "runtime/fpu.h"

namespace digest {

using dialogue::Calculation;
using dialogue::Workings;

// The formatter's texts for the last two reals written, each with its value's
// bits and its field. formatReal is a function of these alone under the one
// control word that the digest computes under, so a value written again is
// written with the text it had: most lines repeat the one before but one
// (1 for every K whose loop has no passes, the signed zeros and ones).
struct RealTexts {
  struct Entry {
    std::uint64_t bits = 0;
    std::int32_t width = 0, decimals = 0;
    bool used = false;
    console::ShortText text;
  };
  Entry entries[2];
  int next = 0;
};

struct Scratch {
  static constexpr std::int32_t kLongest = 32768;  // K = -32768 makes 32768 passes

  console::TextStream line;  // a stream that is never written out: the line's bytes stay in its buffer
  std::int16_t counter;
  Workings workings;
  RealTexts reals;
  double trail[kLongest];  // the product after each step of the longest loop
  std::int32_t steps;      // how many of those came before an overflow
  bool overflowed;
  char kept[console::TextStream::kBufferSize];  // resultLine's line
};

namespace {

constexpr std::uint16_t kOverflowMask = 0x0008;

bool isInfinite(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits & 0x7FFF'FFFF'FFFF'FFFFu) == 0x7FF0'0000'0000'0000u;
}

// The digest's counted loop: the dialogue's, multiplyForCounter, one
// counter at a time, stopped at the step that overflows. Says how many
// steps came before it, and keeps the first product's value after each.
struct StoppingLoop {
  double* trail;  // or null
  std::int32_t& steps;
  bool& overflowed;

  template <typename... Products>
  void operator()(std::int16_t& counter, std::int16_t first, std::int16_t last, Products... products) const {
    steps = 0;
    overflowed = false;
    if (first > last) return;
    for (std::int32_t at = first;; ++at) {
      const auto count = static_cast<std::int16_t>(at);
      dialogue::multiplyForCounter(counter, count, count, products...);
      if ((isInfinite(products.value) || ...)) {
        overflowed = true;
        return;
      }
      const double values[] = {products.value...};
      if (trail) trail[steps] = values[0];
      ++steps;
      if (at == last) return;
    }
  }
};

// The divisors of combinations, K!, by stored K (as unsigned 16 bits), and
// whether computing one overflows.
struct Divisors {
  double factorial[65536];
  bool overflows[65536];
};
Divisors divisors;

// Whether the memory stream took the line: it cannot fail, unless a line
// outgrew the buffer and was written out.
struct CheckInMemory {
  void operator()() const {
    if (console::ioResult == 0) return;
    std::fputs("domain_digest: a result line did not fit its stream's buffer\n", stderr);
    platform::exitProcess(70);
  }
};

// The result line's calls in the digest: writeReal's own, formatReal's text
// through writeText, the text kept for the next value of the same bits.
struct DigestCalls {
  RealTexts& reals;

  void check() const { CheckInMemory{}(); }
  void writeReal(console::TextStream& out, double value, std::int32_t width, std::int32_t decimals) const {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (const RealTexts::Entry& e : reals.entries) {
      if (e.used && e.bits == bits && e.width == width && e.decimals == decimals) {
        console::writeText(out, e.text.view(), width);
        return;
      }
    }
    RealTexts::Entry& e = reals.entries[reals.next];
    reals.next ^= 1;
    e = {bits, width, decimals, true, console::formatReal(platform::Extended::fromDouble(value), width, decimals)};
    console::writeText(out, e.text.view(), width);
  }
};

// The result line of the values in the workings, as the dialogue writes it.
std::string_view writeLine(Scratch& s, Calculation calculation, std::int16_t n, std::int16_t k) {
  s.line.pending = 0;
  dialogue::writeResultPieces(s.line, calculation, n, k, dialogue::resultOf(calculation, s.workings),
                              DigestCalls{s.reals});
  console::writeText(s.line, console::kLineEnd);
  CheckInMemory{}();
  return {reinterpret_cast<const char*>(s.line.buffer), s.line.pending};
}

StoppingLoop loopOf(Scratch& s, bool keepTrail) { return {keepTrail ? s.trail : nullptr, s.steps, s.overflowed}; }

}  // namespace

namespace {

// Whether K's loop has passes: K >= 1, and K = -32768 but for calculation
// 2, whose bound is K itself.
bool hasPasses(Calculation calculation, std::int16_t k) {
  return k >= 1 || (k == -32768 && calculation != Calculation::arrangementsWithRepetition);
}

// A calculation whose loop has no passes, computed as the dialogue does.
void computeWithoutPasses(Calculation calculation, std::int16_t n, std::int16_t k, Scratch& s) {
  if (calculation == Calculation::arrangements) dialogue::computeArrangements(s.workings, s.counter, n, k, loopOf(s, false));
  if (calculation == Calculation::arrangementsWithRepetition) {
    dialogue::computeArrangementsWithRepetition(s.workings, s.counter, n, k, loopOf(s, false));
  }
  if (calculation == Calculation::combinations) dialogue::computeCombinations(s.workings, s.counter, n, k, loopOf(s, false));
}

// The lines of calculations 1, 2 and 4 for each K. Each one's product is
// the same for every K: N - counter falling from N (calculation 4's
// numerator is calculation 1's), or N itself; its longest loop is that of
// K = -32768, or for calculation 2 of K = 32767. The divisor of
// calculation 4 is K's own (prepareDomain); that run ends in 205 where
// either overflows, whichever comes first.
template <typename Line>
void linesOverK(Calculation calculation, std::int16_t n, Scratch& s, Line line) {
  Workings& w = s.workings;
  if (calculation == Calculation::arrangementsWithRepetition) {
    dialogue::computeArrangementsWithRepetition(w, s.counter, n, 32767, loopOf(s, true));
  } else {
    dialogue::computeArrangements(w, s.counter, n, -32768, loopOf(s, true));
  }
  const std::int32_t longest = s.steps;
  for (std::int32_t at = -32768; at <= 32767; ++at) {
    const auto k = static_cast<std::int16_t>(at);
    if (!hasPasses(calculation, k)) {
      computeWithoutPasses(calculation, n, k, s);
    } else {
      const std::int32_t steps = k == -32768 ? Scratch::kLongest : k;
      const auto divisor = static_cast<std::uint16_t>(k);
      const bool combinations = calculation == Calculation::combinations;
      if (longest < steps || (combinations && divisors.overflows[divisor])) {
        line(kOverflowLine);
        continue;
      }
      w.product = s.trail[steps - 1];
      if (combinations) {
        w.factorial = divisors.factorial[divisor];
        dialogue::quotientOfProducts(w);
      }
    }
    line(writeLine(s, calculation, n, k));
  }
}

template <typename Line>
void linesOf(Calculation calculation, std::int16_t n, Scratch& s, Line line) {
  if (calculation != Calculation::permutations) {
    linesOverK(calculation, n, s, line);
    return;
  }
  dialogue::computePermutations(s.workings, s.counter, n, loopOf(s, false));
  line(s.overflowed ? kOverflowLine : writeLine(s, calculation, n, 0));
}

}  // namespace

std::uint16_t digestControlWord() { return runtime::fpuControlWord | kOverflowMask; }

void enterDigestFloatUnit() {
  if (platform::storeControlWord() != digestControlWord()) platform::resetFloatUnit(digestControlWord());
}

// K! for each K that has passes, by combinations' own loop over N = 0,
// whose numerator is a zero from its first step on and never overflows:
// the loop stops only where the divisor does.
void prepareDomain() {
  Scratch* s = newScratch();
  for (std::int32_t at = -32768; at <= 32767; ++at) {
    const auto k = static_cast<std::int16_t>(at);
    if (!hasPasses(Calculation::combinations, k)) continue;
    dialogue::computeCombinations(s->workings, s->counter, 0, k, loopOf(*s, false));
    divisors.factorial[static_cast<std::uint16_t>(k)] = s->workings.factorial;
    divisors.overflows[static_cast<std::uint16_t>(k)] = s->overflowed;
  }
  deleteScratch(s);
}

Scratch* newScratch() {
  auto* s = new Scratch;
  console::openStream(s->line, -1, console::StreamMode::output);
  return s;
}

void deleteScratch(Scratch* scratch) { delete scratch; }

std::uint64_t digestOf(Calculation calculation, std::int16_t n, Scratch& scratch) {
  Fnv1a hash;
  linesOf(calculation, n, scratch, [&hash](std::string_view line) { hash.add(line); });
  return hash.hash;
}

std::string_view resultLine(Calculation calculation, std::int16_t n, std::int16_t k, Scratch& scratch) {
  std::size_t size = 0;
  std::int32_t at = -32768;
  linesOf(calculation, n, scratch, [&](std::string_view line) {
    if (at++ != k && calculation != Calculation::permutations) return;
    std::memcpy(scratch.kept, line.data(), line.size());
    size = line.size();
  });
  return {scratch.kept, size};
}

}  // namespace digest
