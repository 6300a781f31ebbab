// The one way a run ends: a normal halt, or a numbered run-time error whose
// report goes to standard output before the process exits with its number.
#pragma once

#include <cstdint>

#include "console/text_stream.h"
#include "platform/call_site.h"

namespace runtime {

struct TerminationState {
  std::uint16_t errorNumber = 0;
  const void* errorAddress = nullptr;  // non-null: a report is due
  const void* errorFrame = nullptr;    // where the back-trace starts
  std::uint16_t exitCode = 0;
};

// The stream the error report is written through: its own buffer, on the
// standard output handle.
console::TextStream& reportStream();

// No error pending and exit code 0: the state a run starts in.
void resetTermination();

// Returns at once when no I/O error is pending; otherwise ends the run with
// that error, reported at the place in the caller just after this call.
void ioCheck(platform::CallSite site = CALCOMB_CALL_SITE);

// Records the error (low 16 bits of number) and ends the run.
[[noreturn]] void runError(std::uint32_t number, const void* address, const void* frame);

// Writes the report if an error is pending, gives processor exceptions back
// to the system (the trap filter is off), exits.
[[noreturn]] void haltProgram();

}  // namespace runtime
