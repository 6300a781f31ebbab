#include "runtime/traps.h"

#include "platform/cpu.h"
#include "runtime/fpu.h"
#include "runtime/termination.h"

namespace runtime {

namespace {

namespace code = platform::exception_code;

TrapRecord record;

struct TrapRow {
  std::uint32_t exceptionCode;
  TrapKind kind;
};

// Exception code -> run-time error and reset flag. The codes are the
// processor exceptions as Windows numbers them (platform/exceptions.h), and
// arrive there as the system raises them; the software extended type raises
// the floating-point ones itself. On Linux the signals arrive as these codes
// (platform/linux/exceptions_linux.cpp):
//   SIGSEGV                        -> access violation (216), or stack
//                                     overflow (202) when the fault lies
//                                     within 64 KiB of the stack pointer
//   SIGILL, any kind               -> illegal instruction (216)
//   SIGFPE FPE_FLTSUB              -> array bounds exceeded (201)
//   SIGFPE FPE_FLTDIV, FPE_INTDIV  -> float / integer divide by zero (200)
//   SIGFPE FPE_FLTRES              -> float inexact result (207)
//   SIGFPE FPE_FLTINV              -> float invalid operation (207); x87
//                                     stack faults come this way too
//   SIGFPE FPE_FLTOVF              -> float overflow (205)
//   SIGFPE FPE_FLTUND              -> float underflow (206); x87 denormal
//                                     operands come this way too
//   SIGFPE FPE_INTOVF              -> integer overflow (215)
//   SIGBUS BUS_ADRALN              -> datatype misalignment: no row, 255
//   SIGBUS, other kinds            -> in-page error: no row, error severity, 217
//   SIGFPE of another kind         -> 0xE0000000: no row, error severity, 217
//   a signal sent by a process     -> 0x20000000: no row, 255
// Nothing on Linux arrives as a float denormal operand, a float stack check,
// a privileged instruction (the kernel reports those as SIGFPE/SIGSEGV kinds
// above) or a Ctrl-C exit (Ctrl-C is SIGINT, which keeps its default action).
constexpr TrapRow kTrapTable[] = {
    {code::kAccessViolation, {216, true}},
    {code::kIllegalInstruction, {216, true}},
    {code::kArrayBoundsExceeded, {201, false}},
    {code::kFloatDenormalOperand, {206, true}},
    {code::kFloatDivideByZero, {200, true}},
    {code::kFloatInexactResult, {207, true}},
    {code::kFloatInvalidOperation, {207, true}},
    {code::kFloatOverflow, {205, true}},
    {code::kFloatStackCheck, {207, true}},
    {code::kFloatUnderflow, {206, true}},
    {code::kIntegerDivideByZero, {200, true}},
    {code::kIntegerOverflow, {215, false}},
    {code::kPrivilegedInstruction, {218, false}},
    {code::kStackOverflow, {202, false}},
    {code::kControlCExit, {217, true}},
};
constexpr TrapKind kErrorSeverityKind{217, true};  // any other code with both top bits set
constexpr TrapKind kOtherKind{255, true};          // any other code

}  // namespace

// Signal-safe.
TrapKind trapKindFor(std::uint32_t exceptionCode) {
  for (const TrapRow& row : kTrapTable) {
    if (row.exceptionCode == exceptionCode) return row.kind;
  }
  return (exceptionCode >> 30) == 3 ? kErrorSeverityKind : kOtherKind;
}

// Signal-safe.
bool isPrefetchInstruction(const void* address) { return platform::isPrefetchInstruction(address); }

// Signal-safe: runs inside the signal handler.
platform::FilterAnswer trapFilter(platform::ExceptionRecord& exception, platform::ThreadContext& context) {
  TrapKind kind = trapKindFor(exception.code);
  if (exception.code == code::kAccessViolation && isPrefetchInstruction(context.instructionPointer)) {
    exception.code = 0;
    return platform::FilterAnswer::continueExecution;
  }
  if (record.count == TrapRecord::kCapacity) return platform::FilterAnswer::continueSearch;
  record.entries[record.count] = {context.instructionPointer, kind.errorNumber, kind.resetFpu};
  ++record.count;
  context.instructionPointer = reinterpret_cast<const void*>(&trapResume);
  exception.code = 0;
  return platform::FilterAnswer::continueExecution;
}

void trapResume(const void* faultFrame) {
  if (record.count > 0) --record.count;
  TrapEntry entry = record.entries[record.count];
  if (entry.resetFpu) resetFpu();
  runError(entry.errorNumber, entry.address, faultFrame);
}

void installTrapFilter() { platform::setExceptionFilter(trapFilter); }

}  // namespace runtime
