#include "runtime/termination.h"

#include "console/io_result.h"
#include "platform/call_site.h"
#include "platform/exceptions.h"
#include "platform/frames.h"
#include "platform/os.h"

namespace runtime {

namespace {

TerminationState state;
console::TextStream reportOutput;

// Past these many lines the walk stops: 9 on a console, 257 elsewhere.
constexpr int kDeviceTraceLimit = 8;
constexpr int kTraceLimit = 256;

console::ShortText hexAddress(const void* address) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::uint32_t offset = platform::imageOffset(address);
  char text[8];
  for (int i = 7; i >= 0; --i, offset >>= 4) text[i] = kDigits[offset & 15];
  return console::ShortText(std::string_view(text, sizeof text));
}

void writeAddressLine(console::TextStream& report, const void* address) {
  console::writeText(report, "  $");
  console::writeText(report, hexAddress(address).view());
  console::writeLineEnd(report);
}

// The return addresses of the routines that called the failing one, innermost
// first. Never faults: an unreadable frame ends the walk like a null parent.
void writeBackTrace(console::TextStream& report) {
  bool device = platform::isCharacterDevice(report.handle);
  const void* current = state.errorFrame;
  const void* inRoutine = state.errorAddress;  // an address in the routine that owns current
  int count = 0;
  while (current != nullptr) {
    platform::FrameLink link;
    if (!platform::readFrameLink(current, inRoutine, &link)) return;
    if (link.returnAddress == nullptr || link.parent == nullptr) return;
    writeAddressLine(report, link.returnAddress);
    ++count;
    if ((count > kDeviceTraceLimit && device) || count > kTraceLimit) return;
    if (reinterpret_cast<std::uintptr_t>(link.parent) <= reinterpret_cast<std::uintptr_t>(current)) {
      return;
    }
    current = link.parent;
    inRoutine = static_cast<const char*>(link.returnAddress) - 1;  // the call, not what follows it
  }
}

// Its own writes go unchecked: a failed piece sets ioResult, which makes
// every later piece a no-op, and the exit code stays the error's.
void writeReport() {
  console::TextStream& report = reportOutput;
  console::writeText(report, "Runtime error ");
  console::writeInteger(report, state.errorNumber);
  console::writeText(report, " at $");
  console::writeText(report, hexAddress(state.errorAddress).view());
  console::writeLineEnd(report);
  writeAddressLine(report, state.errorAddress);
  writeBackTrace(report);
  console::writeLineEnd(report);
}

}  // namespace

console::TextStream& reportStream() { return reportOutput; }

void resetTermination() { state = TerminationState{}; }

namespace {

// ioCheck's error path, a routine of its own: the frame link it reads
// through a pointer is a local whose address is taken, which under the
// stack protector (-fstack-protector-strong) gives its routine a canary to
// set and test. Here, that is paid once, at the error, not by the check that
// follows every console operation (bench/README.md, "Hardened"). ioCheck's
// frame is still live below this one, so the walk reads the same link as
// before: the end-to-end tables check each report's address and back-trace.
[[gnu::noinline, gnu::cold, noreturn]] void ioFailed(std::uint16_t code, const void* address,
                                                       const void* ioCheckFrame) {
  runError(code, address, platform::callerFrame(ioCheckFrame, reinterpret_cast<const void*>(&ioCheck)));
}

}  // namespace

[[gnu::noinline]] void ioCheck(platform::CallSite site) {
  if (console::ioResult == 0) return;
  std::uint16_t code = console::ioResult;
  console::ioResult = 0;
  ioFailed(code, CALCOMB_RETURN_ADDRESS(site), CALCOMB_FRAME_ADDRESS());
}

void runError(std::uint32_t number, const void* address, const void* frame) {
  state.errorNumber = static_cast<std::uint16_t>(number);
  state.errorAddress = address;
  state.errorFrame = frame;
  state.exitCode = state.errorNumber & 0xFF;
  haltProgram();
}

void haltProgram() {
  if (state.errorAddress != nullptr) writeReport();
  // A fault from here on is the system's to handle.
  platform::setExceptionFilter(nullptr);
  platform::exitProcess(state.exitCode);
}

}  // namespace runtime
