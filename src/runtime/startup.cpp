#include "runtime/startup.h"

#include "console/io_result.h"
#include "console/text_stream.h"
#include "dialogue/menu_loop.h"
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
  resetFpu();

  using console::StreamMode;
  console::openStream(console::standardInput(), platform::GetStdHandle(platform::STD_INPUT_HANDLE),
                      StreamMode::input);
  console::openStream(console::standardOutput(),
                      platform::GetStdHandle(platform::STD_OUTPUT_HANDLE), StreamMode::output);
  console::openStream(reportStream(), platform::GetStdHandle(platform::STD_OUTPUT_HANDLE),
                      StreamMode::output);
  console::ioResult = 0;
  resetTermination();
}

void programEntry() {
  startRuntime();
  platform::callWithEmptyFrameChain(dialogue::menuLoop);
}

}  // namespace runtime
