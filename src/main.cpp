#include "runtime/command_line.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  runtime::answerCommandLine(argc, argv);
  runtime::programEntry();
}
