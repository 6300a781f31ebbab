/*
 * Provokes processor faults on purpose and looks up each provoking routine by name. The operands
 * are read from volatile variables and the results go to a volatile sink, so the work is neither
 * folded nor dropped. No handler is installed here; a caller that wants a report must set that up
 * first.
 */
#include "runtime/faults.h"

#include <cstring>

#include "platform/extended.h"

namespace trap_faults {

using platform::Extended;

namespace {

// Values the compiler cannot see through, so each fault happens at run time.
volatile double hugeDouble = 1e308;
volatile int zeroInt = 0;
volatile int oneInt = 1;
// The pointer itself is volatile, not the int it points to.
int* volatile nullPointer = nullptr;
volatile int sink;

}  // namespace

// 1e308 times 10 is 1e309, within the extended range but above the largest double, about 1.8e308,
// so the conversion overflows, not the product.
void storeOverflow() { sink = static_cast<int>((Extended::fromDouble(hugeDouble) * Extended::fromInt32(10)).toDouble()); }
void divideByZero() { sink = static_cast<int>((Extended::fromInt32(oneInt) / Extended::fromInt32(zeroInt)).toDouble()); }
void invalidOperation() { sink = static_cast<int>((Extended::fromInt32(zeroInt) / Extended::fromInt32(zeroInt)).toDouble()); }
void integerDivideByZero() { sink = oneInt / zeroInt; }
void nullRead() { sink = *nullPointer; }
// Where __builtin_trap is a breakpoint (SIGTRAP), an instruction that no
// processor of the kind defines.
#if defined(__aarch64__) || defined(__arm__)
void illegalInstruction() { asm volatile("udf #0"); }
#elif defined(__powerpc64__)
void illegalInstruction() { asm volatile(".long 0"); }
#elif defined(__riscv)
void illegalInstruction() { asm volatile("unimp"); }
#else
void illegalInstruction() { __builtin_trap(); }
#endif

namespace {

volatile bool keepRecursing = true;

[[gnu::noinline]] int recurseForever(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (!keepRecursing) return frame[0];
  // Adding after the call keeps it from becoming a jump, which would reuse one frame and never
  // exhaust the stack.
  return recurseForever(depth + 1) + frame[0];
}
}  // namespace

void stackOverflow() { sink = recurseForever(0); }

Fault faultNamed(const char* name) {
  struct Named {
    const char* name;
    Fault fault;
  };
  static const Named kFaults[] = {
      {"store-overflow", storeOverflow},   {"divide-by-zero", divideByZero},
      {"invalid-operation", invalidOperation}, {"integer-divide-by-zero", integerDivideByZero},
      {"null-read", nullRead},             {"stack-overflow", stackOverflow},
      {"illegal-instruction", illegalInstruction},
  };
  for (const Named& named : kFaults) {
    // Matches whole names, case included; name must not be null.
    if (std::strcmp(named.name, name) == 0) return named.fault;
  }
  return nullptr;
}

}  // namespace trap_faults
