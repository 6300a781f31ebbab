/*
 * Brings the process into the state a run needs, then hands control to the dialogue.
 */
#include "runtime/startup.h"

#include "console/io_result.h"
#include "console/text_stream.h"
#include "platform/frames.h"
#include "platform/os.h"
#include "runtime/fpu.h"
#include "runtime/termination.h"
#include "runtime/traps.h"

namespace runtime {

void startRuntime() {
  platform::recordImageBase();
  platform::ignoreBrokenPipeSignal();
  installTrapFilter();
  // Unmasks three floating-point exceptions, hence after the trap filter is installed.
  resetFpu();

  using console::StreamMode;
  using platform::StandardStream;
  const platform::Handle input = platform::standardHandle(StandardStream::input);
  const platform::Handle output = platform::standardHandle(StandardStream::output);
  console::openStream(console::standardInput(), input, StreamMode::input);
  console::openStream(console::standardOutput(), output, StreamMode::output);
  console::openStream(reportStream(), output, StreamMode::output);
  // Cleared after the streams are opened, so that the first ioCheck finds no error left from
  // startup.
  console::ioResult = 0;
  resetTermination();
}

void programEntry(void (*dialogue)()) {
  startRuntime();
  // The dialogue must not return, since programEntry is noreturn.
  platform::callWithEmptyFrameChain(dialogue);
}

}  // namespace runtime
