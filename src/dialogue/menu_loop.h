#pragma once

namespace dialogue {

// The whole dialogue: menu, the four calculations, the exit prompt. Never
// returns; the run ends by haltProgram or a run-time error.
[[noreturn]] void menuLoop();

}  // namespace dialogue
