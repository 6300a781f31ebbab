// The domain digest's arithmetic: for one calculation and one stored N, the
// FNV-1a 64 hash of the result lines that the dialogue writes for every
// stored K from -32768 to 32767 in order (for permutations, once), each as
// the program writes it, CR LF included, or "205\r\n" where the run would
// end in run-time error 205. Computed with the dialogue's own steps, loops,
// quotient and result line (dialogue/calculations.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialogue/calculations.h"

namespace digest {

// FNV-1a, 64 bits.
struct Fnv1a {
  static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325u;
  static constexpr std::uint64_t kPrime = 0x100000001b3u;

  std::uint64_t hash = kOffsetBasis;

  void add(const unsigned char* bytes, std::size_t count) {
    std::uint64_t h = hash;
    for (std::size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * kPrime;
    hash = h;
  }
  void add(std::string_view text) { add(reinterpret_cast<const unsigned char*>(text.data()), text.size()); }
};

// What stands for the result line of a run that ends in the overflow error.
inline constexpr std::string_view kOverflowLine{"205\r\n", 5};

// The control word that the digest computes under: the run's, but with
// overflow masked, so that an overflowing store gives an infinity instead
// of a trap (see domain.cpp).
std::uint16_t digestControlWord();

// Loads digestControlWord on the calling thread, where it is not in force
// already. Every worker that computes calls it first.
void enterDigestFloatUnit();

// Computes what every N shares (the divisors of combinations). Called once,
// before any digestOf, on a thread that has entered the float unit.
void prepareDomain();

// The room that digestOf works in, one for each worker.
struct Scratch;
Scratch* newScratch();
void deleteScratch(Scratch* scratch);

// The hash of the lines of calculation `calculation` for stored N `n`.
std::uint64_t digestOf(dialogue::Calculation calculation, std::int16_t n, Scratch& scratch);

// The result line (or kOverflowLine) of one calculation, as digestOf hashes
// it, for the tests.
std::string_view resultLine(dialogue::Calculation calculation, std::int16_t n, std::int16_t k, Scratch& scratch);

}  // namespace digest
