// At a terminal: each prompt is on the screen before the read waits, and a
// line typed at the menu is taken without waiting for another one.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/process.h"

namespace {

using namespace testing_support;

// Reads from the terminal until `wanted` has appeared; gives up after a long
// quiet spell so that a program that waits for more input fails the test.
bool readUntil(int master, std::string& screen, const std::string& wanted) {
  char buffer[1024];
  while (screen.find(wanted) == std::string::npos) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 10000) <= 0) return false;
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    screen.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

struct TerminalSession {
  int master = -1;
  pid_t pid = -1;
};

// Starts the calculator on a new terminal in line mode, as a user has it.
TerminalSession startOnTerminal() {
  termios settings{};
  cfmakeraw(&settings);
  settings.c_lflag |= ICANON;  // line by line, with Ctrl-D as end of file
  settings.c_iflag |= ICRNL;   // Return arrives as LF
  settings.c_cc[VEOF] = 4;
  TerminalSession session;
  session.pid = forkpty(&session.master, nullptr, &settings, nullptr);
  if (session.pid == 0) {
    execProgram();
  }
  return session;
}

// The exit code, or -1 if the program did not end within a long while.
int waitForEnd(TerminalSession& session) {
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (waitpid(session.pid, &status, WNOHANG) == session.pid) {
      close(session.master);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    usleep(10000);
  }
  kill(session.pid, SIGKILL);
  waitpid(session.pid, nullptr, 0);
  close(session.master);
  return -1;
}

TEST(Terminal, PromptsAppearWithoutReadAhead) {
  if (targetIsWindows()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  TerminalSession session = startOnTerminal();
  ASSERT_GE(session.pid, 0);
  std::string screen;
  ASSERT_TRUE(readUntil(session.master, screen, "premere return\r\n")) << screen;
  EXPECT_EQ(screen, menuText());

  ASSERT_EQ(write(session.master, "7\r", 2), 2);
  screen.clear();
  ASSERT_TRUE(readUntil(session.master, screen, exitPromptText())) << screen;
  EXPECT_EQ(screen, exitPromptText());

  ASSERT_EQ(write(session.master, "5\r", 2), 2);
  EXPECT_EQ(waitForEnd(session), 0);
}

TEST(Terminal, EndOfFileAtExitPromptEndsWithoutWaiting) {
  if (targetIsWindows()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  TerminalSession session = startOnTerminal();
  ASSERT_GE(session.pid, 0);
  std::string screen;
  ASSERT_TRUE(readUntil(session.master, screen, menuText()));
  ASSERT_EQ(write(session.master, "0\r", 2), 2);
  ASSERT_TRUE(readUntil(session.master, screen, exitPromptText()));
  ASSERT_EQ(write(session.master, "\x04", 1), 1);  // Ctrl-D on an empty line
  EXPECT_EQ(waitForEnd(session), 0);
}

}  // namespace
