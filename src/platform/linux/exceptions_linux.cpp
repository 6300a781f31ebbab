// Processor exceptions arrive as SIGFPE, SIGSEGV, SIGILL and SIGBUS. The
// handler turns each into an exception code, asks the filter, and resumes
// the thread as the filter says. Everything reachable from the handler is
// signal-safe: static storage and system calls only.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/linux/linux_context.h"
#include "platform/os_shared.h"

namespace platform {

namespace {

namespace code = exception_code;

constexpr int kTrappedSignals[] = {SIGFPE, SIGSEGV, SIGILL, SIGBUS};

// A fault this close to the stack pointer is the stack running out.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

// Error severity with no row of its own: a processor fault of a kind the
// table does not name.
constexpr std::uint32_t kOtherProcessorFault = 0xE0000000;

// The handler runs here, so that a stack overflow can be reported at all.
alignas(16) unsigned char signalStack[64 * 1024];

// Which signal kind stands for which exception code. Signal-safe.
std::uint32_t exceptionCodeFor(int signo, const siginfo_t& info, std::uintptr_t stackPointer) {
  if (info.si_code <= 0) return code::kSentSignal;  // kill(), sigqueue(), tgkill()
  switch (signo) {
    case SIGFPE:
      switch (info.si_code) {
        case FPE_INTDIV: return code::kIntegerDivideByZero;
        case FPE_INTOVF: return code::kIntegerOverflow;
        case FPE_FLTDIV: return code::kFloatDivideByZero;
        case FPE_FLTOVF: return code::kFloatOverflow;
        case FPE_FLTUND: return code::kFloatUnderflow;  // x87 denormal operands too
        case FPE_FLTRES: return code::kFloatInexactResult;
        case FPE_FLTINV: return code::kFloatInvalidOperation;  // x87 stack faults too
        case FPE_FLTSUB: return code::kArrayBoundsExceeded;
        default: return kOtherProcessorFault;
      }
    case SIGSEGV: {
      auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
      bool nearStackPointer = address + kStackOverflowReach >= stackPointer &&
                              address < stackPointer + kStackOverflowReach;
      return nearStackPointer ? code::kStackOverflow : code::kAccessViolation;
    }
    case SIGILL: return code::kIllegalInstruction;
    case SIGBUS: return info.si_code == BUS_ADRALN ? code::kDatatypeMisalignment : code::kInPageError;
    default: return kOtherProcessorFault;
  }
}

void restoreDefault(int signo) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
}

void onProcessorException(int signo, siginfo_t* info, void* context) {
  linux_context::Registers registers = linux_context::read(context);
  const void* resumeAt = nullptr;
  FilterAnswer answer = system::askFilter(exceptionCodeFor(signo, *info, registers.stack),
                                          registers.instruction, registers.frame, &resumeAt);
  if (answer == FilterAnswer::continueSearch) {
    // The system's own handling: the default action, which ends the process.
    restoreDefault(signo);
    raise(signo);
    return;
  }
  if (resumeAt == nullptr) return;  // the same instruction runs again
  linux_context::resumeAt(context, resumeAt, system::resumeStackTop(), registers.frame);
}

}  // namespace

namespace system {

void installExceptionHandler() {
  stack_t alternate{};
  alternate.ss_sp = signalStack;
  alternate.ss_size = sizeof signalStack;
  sigaltstack(&alternate, nullptr);

  struct sigaction action {};
  action.sa_sigaction = onProcessorException;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signo : kTrappedSignals) sigaction(signo, &action, nullptr);
}

void removeExceptionHandler() {
  for (int signo : kTrappedSignals) restoreDefault(signo);
}

// Unhandled, as a processor's floating-point exception would be.
void endUnhandled(std::uint32_t) {
  restoreDefault(SIGFPE);
  raise(SIGFPE);
  ::_exit(128 + SIGFPE);  // only if the signal is blocked
}

}  // namespace system

}  // namespace platform
