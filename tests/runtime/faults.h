// Routines that fault in each way the trap table knows, for the trap tests
// and for the probe program that shows them on every system.
#pragma once

namespace trap_faults {

void storeOverflow();       // 205
void divideByZero();        // 200, the x87's
void invalidOperation();    // 207
void integerDivideByZero(); // 200, where the processor faults on it
void nullRead();            // 216
void stackOverflow();       // 202
void illegalInstruction();  // 216

// The routine of a name as the probe takes it ("store-overflow", ...), or null.
using Fault = void (*)();
Fault faultNamed(const char* name);

}  // namespace trap_faults
