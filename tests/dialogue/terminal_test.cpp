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

TEST(Terminal, PromptsAppearWithoutReadAhead) {
  termios settings{};
  cfmakeraw(&settings);
  settings.c_lflag |= ICANON;  // line by line, as a user types
  settings.c_iflag |= ICRNL;   // Return arrives as LF
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &settings, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string path = calcombPath();
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen;
  ASSERT_TRUE(readUntil(master, screen, "premere return\r\n")) << screen;
  EXPECT_EQ(screen, menuText());

  ASSERT_EQ(write(master, "7\r", 2), 2);
  screen.clear();
  ASSERT_TRUE(readUntil(master, screen, exitPromptText())) << screen;
  EXPECT_EQ(screen, exitPromptText());

  ASSERT_EQ(write(master, "5\r", 2), 2);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
