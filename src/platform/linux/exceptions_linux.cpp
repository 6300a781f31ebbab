// Processor exceptions arrive as SIGFPE, SIGSEGV, SIGILL and SIGBUS. The
// handler turns each into an exception code, asks the filter, and resumes
// the thread as the filter says. Everything reachable from the handler is
// signal-safe: static storage and system calls only.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include "platform/cpu.h"
#include "platform/exceptions.h"
#include "platform/linux/linux_context.h"

namespace platform {

namespace {

constexpr int kTrappedSignals[] = {SIGFPE, SIGSEGV, SIGILL, SIGBUS};

// A fault this close to the stack pointer is the stack running out.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

// Error severity with no row of its own: a processor fault of a kind the
// table does not name.
constexpr std::uint32_t kOtherProcessorFault = 0xE0000000;

// The handler runs here, so that a stack overflow can be reported at all;
// the filter's resume routine runs on a stack of its own after the handler.
alignas(16) unsigned char signalStack[64 * 1024];
alignas(16) unsigned char resumeStack[64 * 1024];

ExceptionFilter installedFilter = nullptr;

// Which signal kind stands for which exception code. Signal-safe.
std::uint32_t exceptionCodeFor(int signo, const siginfo_t& info, std::uintptr_t stackPointer) {
  if (info.si_code <= 0) return EXCEPTION_SENT_SIGNAL;  // kill(), sigqueue(), tgkill()
  switch (signo) {
    case SIGFPE:
      switch (info.si_code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;  // x87 denormal operands too
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTINV: return EXCEPTION_FLT_INVALID_OPERATION;  // x87 stack faults too
        case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default: return kOtherProcessorFault;
      }
    case SIGSEGV: {
      auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
      bool nearStackPointer = address + kStackOverflowReach >= stackPointer &&
                              address < stackPointer + kStackOverflowReach;
      return nearStackPointer ? EXCEPTION_STACK_OVERFLOW : EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGBUS:
      return info.si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT
                                        : EXCEPTION_IN_PAGE_ERROR;
    default: return kOtherProcessorFault;
  }
}

void restoreDefault(int signo) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
}

void* resumeStackTop() {
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(resumeStack + sizeof resumeStack) &
                                 ~std::uintptr_t{15});
}

void onProcessorException(int signo, siginfo_t* info, void* context) {
  linux_context::Registers registers = linux_context::read(context);
  ExceptionRecord record{exceptionCodeFor(signo, *info, registers.stack), registers.instruction};
  ExceptionContext threadContext{registers.instruction, registers.frame};
  ExceptionPointers pointers{&record, &threadContext};

  std::int32_t answer = installedFilter ? installedFilter(&pointers) : EXCEPTION_CONTINUE_SEARCH;
  if (answer == EXCEPTION_CONTINUE_SEARCH) {
    // The system's own handling: the default action, which ends the process.
    restoreDefault(signo);
    raise(signo);
    return;
  }
  if (threadContext.instructionPointer == registers.instruction) return;  // run it again
  linux_context::resumeAt(context, threadContext.instructionPointer, resumeStackTop(), registers.frame);
}

}  // namespace

void RaiseException(std::uint32_t exceptionCode, const void* address, const void* frame) {
  ExceptionRecord record{exceptionCode, address};
  ExceptionContext threadContext{address, frame};
  ExceptionPointers pointers{&record, &threadContext};
  std::int32_t answer = installedFilter ? installedFilter(&pointers) : EXCEPTION_CONTINUE_SEARCH;
  if (answer == EXCEPTION_CONTINUE_SEARCH) {
    // Unhandled, as a processor's floating-point exception would be.
    restoreDefault(SIGFPE);
    raise(SIGFPE);
    return;
  }
  if (threadContext.instructionPointer == address) return;
  auto* routine = reinterpret_cast<void (*)(const void*)>(const_cast<void*>(threadContext.instructionPointer));
  jumpOnStack(resumeStackTop(), routine, frame);
}

ExceptionFilter SetUnhandledExceptionFilter(ExceptionFilter filter) {
  ExceptionFilter previous = installedFilter;
  installedFilter = filter;
  if (filter == nullptr) {
    for (int signo : kTrappedSignals) restoreDefault(signo);
    return previous;
  }
  stack_t alternate{};
  alternate.ss_sp = signalStack;
  alternate.ss_size = sizeof signalStack;
  sigaltstack(&alternate, nullptr);

  struct sigaction action {};
  action.sa_sigaction = onProcessorException;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signo : kTrappedSignals) sigaction(signo, &action, nullptr);
  return previous;
}

}  // namespace platform
