// Processor exceptions become numbered run-time errors, reported at the
// faulting instruction.
#pragma once

#include <cstdint>

#include "platform/exceptions.h"

namespace runtime {

struct TrapEntry {
  const void* address;       // the faulting instruction
  std::uint8_t errorNumber;
  bool resetFpu;             // re-initialise the unit before reporting
};

struct TrapRecord {
  static constexpr int kCapacity = 16;
  TrapEntry entries[kCapacity];
  std::uint8_t count = 0;
};

// Makes trapFilter the process's exception filter. The end of the run
// removes it (termination.h).
void installTrapFilter();

platform::FilterAnswer trapFilter(platform::ExceptionRecord& exception, platform::ThreadContext& context);

// Where a trapped thread resumes: takes the latest entry and reports it as if
// the faulting routine (faultFrame) had called runError at the fault.
[[noreturn]] void trapResume(const void* faultFrame);

// The table row for an exception code: its run-time error and reset flag.
struct TrapKind {
  std::uint8_t errorNumber;
  bool resetFpu;
};
TrapKind trapKindFor(std::uint32_t exceptionCode);

// Whether the instruction at address is a prefetch, whose faults are
// resumed instead of reported (on x86-64: 0F 0D or 0F 18 after at most 14
// prefix bytes; no other processor here has faulting prefetches). Unreadable
// code counts as no prefetch.
bool isPrefetchInstruction(const void* address);

}  // namespace runtime
