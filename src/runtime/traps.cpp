#include "runtime/traps.h"

#include "platform/cpu.h"
#include "platform/os.h"
#include "runtime/fpu.h"
#include "runtime/termination.h"

namespace runtime {

namespace {

TrapRecord record;

struct TrapRow {
  std::uint32_t exceptionCode;
  TrapKind kind;
};

// Exception code -> run-time error and reset flag. On Windows the codes
// arrive as the system raises them; the software extended type raises the
// FLT_ codes itself. On Linux the signals arrive as these codes
// (platform/linux/exceptions_linux.cpp):
//   SIGSEGV                        -> ACCESS_VIOLATION (216), or STACK_OVERFLOW
//                                     (202) when the fault lies within 64 KiB
//                                     of the stack pointer
//   SIGILL, any kind               -> ILLEGAL_INSTRUCTION (216)
//   SIGFPE FPE_FLTSUB              -> ARRAY_BOUNDS_EXCEEDED (201)
//   SIGFPE FPE_FLTDIV, FPE_INTDIV  -> FLT_ / INT_DIVIDE_BY_ZERO (200)
//   SIGFPE FPE_FLTRES              -> FLT_INEXACT_RESULT (207)
//   SIGFPE FPE_FLTINV              -> FLT_INVALID_OPERATION (207); x87 stack
//                                     faults come this way too
//   SIGFPE FPE_FLTOVF              -> FLT_OVERFLOW (205)
//   SIGFPE FPE_FLTUND              -> FLT_UNDERFLOW (206); x87 denormal
//                                     operands come this way too
//   SIGFPE FPE_INTOVF              -> INT_OVERFLOW (215)
//   SIGBUS BUS_ADRALN              -> DATATYPE_MISALIGNMENT: no row, 255
//   SIGBUS, other kinds            -> IN_PAGE_ERROR: no row, error severity, 217
//   SIGFPE of another kind         -> 0xE0000000: no row, error severity, 217
//   a signal sent by a process     -> 0x20000000: no row, 255
// Nothing on Linux arrives as FLT_DENORMAL_OPERAND, FLT_STACK_CHECK,
// PRIV_INSTRUCTION (the kernel reports those as SIGFPE/SIGSEGV kinds above)
// or CONTROL_C_EXIT (Ctrl-C is SIGINT, which keeps its default action).
constexpr TrapRow kTrapTable[] = {
    {platform::EXCEPTION_ACCESS_VIOLATION, {216, true}},
    {platform::EXCEPTION_ILLEGAL_INSTRUCTION, {216, true}},
    {platform::EXCEPTION_ARRAY_BOUNDS_EXCEEDED, {201, false}},
    {platform::EXCEPTION_FLT_DENORMAL_OPERAND, {206, true}},
    {platform::EXCEPTION_FLT_DIVIDE_BY_ZERO, {200, true}},
    {platform::EXCEPTION_FLT_INEXACT_RESULT, {207, true}},
    {platform::EXCEPTION_FLT_INVALID_OPERATION, {207, true}},
    {platform::EXCEPTION_FLT_OVERFLOW, {205, true}},
    {platform::EXCEPTION_FLT_STACK_CHECK, {207, true}},
    {platform::EXCEPTION_FLT_UNDERFLOW, {206, true}},
    {platform::EXCEPTION_INT_DIVIDE_BY_ZERO, {200, true}},
    {platform::EXCEPTION_INT_OVERFLOW, {215, false}},
    {platform::EXCEPTION_PRIV_INSTRUCTION, {218, false}},
    {platform::EXCEPTION_STACK_OVERFLOW, {202, false}},
    {platform::STATUS_CONTROL_C_EXIT, {217, true}},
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
std::int32_t trapFilter(platform::ExceptionPointers* pointers) {
  platform::ExceptionRecord& exception = *pointers->exceptionRecord;
  platform::ExceptionContext& context = *pointers->contextRecord;
  TrapKind kind = trapKindFor(exception.exceptionCode);
  if (exception.exceptionCode == platform::EXCEPTION_ACCESS_VIOLATION &&
      isPrefetchInstruction(context.instructionPointer)) {
    exception.exceptionCode = 0;
    return platform::EXCEPTION_CONTINUE_EXECUTION;
  }
  if (record.count == TrapRecord::kCapacity) return platform::EXCEPTION_CONTINUE_SEARCH;
  record.entries[record.count] = {context.instructionPointer, kind.errorNumber, kind.resetFpu};
  ++record.count;
  context.instructionPointer = reinterpret_cast<const void*>(&trapResume);
  exception.exceptionCode = 0;
  return platform::EXCEPTION_CONTINUE_EXECUTION;
}

void trapResume(const void* faultFrame) {
  if (record.count > 0) --record.count;
  TrapEntry entry = record.entries[record.count];
  if (entry.resetFpu) resetFpu();
  runError(entry.errorNumber, entry.address, faultFrame);
}

void installTrapFilter() { platform::SetUnhandledExceptionFilter(trapFilter); }
void removeTrapFilter() { platform::SetUnhandledExceptionFilter(nullptr); }

}  // namespace runtime
