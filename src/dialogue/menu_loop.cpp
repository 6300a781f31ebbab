// The calculations are branches of this one routine, not routines of their
// own: every error of the dialogue is detected in this frame, which is the
// outermost one, so no report has a back-trace line.
#include "dialogue/menu_loop.h"

#include <cstdint>

#include "console/format_real.h"
#include "console/text_stream.h"
#include "platform/extended.h"
#include "runtime/termination.h"

namespace dialogue {

namespace {

using console::TextStream;
using platform::Extended;
using runtime::ioCheck;

// The dialogue's variables live for the whole run.
std::int16_t choice;
std::int16_t exitAnswer;
std::int16_t n;
std::int16_t k;
std::int16_t counter;
double product;
double factorial;
double quotient;

// A number read keeps its low 16 bits: 65537 is 1, 40000 is -25536.
[[gnu::always_inline]] inline std::int16_t low16(std::int32_t value) { return static_cast<std::int16_t>(value); }

// One output statement of a single text.
[[gnu::always_inline]] inline void writeLine(const char* text) {
  TextStream& out = console::standardOutput();
  console::writeText(0, out, text);
  ioCheck();
  console::writeLineEnd(out);
  ioCheck();
}

// value := factor * value, the product rounded to 64 bits, then stored as a
// double; a store that overflows traps right here.
[[gnu::always_inline]] inline void multiplyStep(std::int32_t factor, double& value) {
  value = (Extended::fromInt32(factor) * Extended::fromDouble(value)).toDouble();
}

}  // namespace

void menuLoop() {
  for (;;) {
    writeLine("programma per il calcolo combinatorio");
    writeLine("1 - Disposizioni");
    writeLine("2 - Disposizioni con ripetizione");
    writeLine("3 - Permutazioni");
    writeLine("4 - Combinazioni");
    writeLine("Scrivere il numero scelto poi premere return");
    {
      TextStream& in = console::standardInput();
      std::int32_t value;
      console::readInteger(in, value);
      ioCheck();
      choice = low16(value);
      console::readLineEnd(in);
      ioCheck();
    }

    if (choice >= 1 && choice <= 4) {
      switch (choice) {
        case 1:
          writeLine("Calcolo delle disposizioni di N elementi di classe K");
          break;
        case 2:
          writeLine("Calcolo delle disposizioni con ripetizione di N elementi di classe K");
          break;
        case 3:
          writeLine("Calcolo delle permutazioni di N elementi");
          break;
        default:
          writeLine("Calcolo delle combinazioni di N elementi di classe K");
          break;
      }
      if (choice == 3) {
        writeLine("Scrivere il valore di N");
      } else {
        writeLine("Scrivere i valori di N e di K");
        writeLine("separati da uno spazio e poi premere return");
      }
      {
        TextStream& in = console::standardInput();
        std::int32_t value;
        console::readInteger(in, value);
        ioCheck();
        n = low16(value);
        if (choice != 3) {
          console::readInteger(in, value);
          ioCheck();
          k = low16(value);
        }
        console::readLineEnd(in);
        ioCheck();
      }

      // Loop bounds are taken once, as 16-bit values: K - 1 for K = -32768 is
      // 32767, so that loop makes 32768 passes.
      switch (choice) {
        case 1: {  // arrangements
          product = 1;
          const auto last = low16(k - 1);
          if (0 <= last) {
            for (counter = 0;; ++counter) {
              multiplyStep(n - counter, product);
              if (counter == last) break;
            }
          }
          break;
        }
        case 2: {  // arrangementsWithRepetition
          product = 1;
          const std::int16_t last = k;
          if (1 <= last) {
            for (counter = 1;; ++counter) {
              multiplyStep(n, product);
              if (counter == last) break;
            }
          }
          break;
        }
        case 3: {  // permutations
          factorial = 1;
          if (n != 0 && n != 1) {
            const auto last = low16(n - 1);
            if (0 <= last) {
              for (counter = 0;; ++counter) {
                multiplyStep(n - counter, factorial);
                if (counter == last) break;
              }
            }
          }
          break;
        }
        default: {  // combinations
          product = 1;
          factorial = 1;
          const auto last = low16(k - 1);
          if (0 <= last) {
            for (counter = 0;; ++counter) {
              multiplyStep(n - counter, product);
              multiplyStep(k - counter, factorial);
              if (counter == last) break;
            }
          }
          quotient = (Extended::fromDouble(product) / Extended::fromDouble(factorial)).toDouble();
          break;
        }
      }

      {
        TextStream& out = console::standardOutput();
        switch (choice) {
          case 1:
            console::writeText(0, out, "le disposizioni di ");
            break;
          case 2:
            console::writeText(0, out, "le disposizioni con ripetizione di ");
            break;
          case 3:
            console::writeText(0, out, "le permutazioni di ");
            break;
          default:
            console::writeText(0, out, "Le combinazioni di ");
            break;
        }
        ioCheck();
        console::writeInteger(0, out, n);
        ioCheck();
        if (choice == 3) {
          console::writeText(0, out, " elementi sono: ");
          ioCheck();
          console::writeReal(console::kDoubleKind, console::kNoDecimals, console::kNoWidth, out,
                             Extended::fromDouble(factorial));
          ioCheck();
        } else {
          console::writeText(0, out, " elementi di classe ");
          ioCheck();
          console::writeInteger(0, out, k);
          ioCheck();
          console::writeText(0, out, " sono: ");
          ioCheck();
          if (choice == 4) {
            console::writeReal(console::kDoubleKind, 0, 8, out, Extended::fromDouble(quotient));
          } else {
            console::writeReal(console::kDoubleKind, console::kNoDecimals, console::kNoWidth, out,
                               Extended::fromDouble(product));
          }
          ioCheck();
        }
        console::writeLineEnd(out);
        ioCheck();
      }
    }

    writeLine("Premi 5 per uscire dal programma");
    {
      TextStream& in = console::standardInput();
      std::int32_t value;
      bool answered = console::readInteger(in, value);
      ioCheck();
      // Input that has run out before a 5 ends the run as a 5 would; a
      // number typed last, even a 0, is an answer like any other.
      if (!answered) runtime::haltProgram();
      exitAnswer = low16(value);
      console::readLineEnd(in);
      ioCheck();
    }
    if (exitAnswer == 5) runtime::haltProgram();
  }
}

}  // namespace dialogue
