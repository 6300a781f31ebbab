/*
 * Passes the arguments to answerCommandLine before programEntry receives the never-returning menu
 * loop.
 */
#include "dialogue/menu_loop.h"
#include "runtime/command_line.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  runtime::answerCommandLine(argc, argv);
  runtime::programEntry(dialogue::menuLoop);
}
