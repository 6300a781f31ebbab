/*
 * Forks children that run either a function or an exec'd program, gathers their standard output
 * and exit state, and puts error reports into a comparable form. The two run functions share
 * waitFor, which reaps the child after its output has been read. Program starts go through
 * execProgram, which reads its settings from the environment of the forked child. In the text
 * helpers, withoutBackTrace builds on normalizeReports, and reportText yields the form both are
 * compared with.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <stdexcept>

namespace testing_support {

namespace {

// Call it directly after the system call it judges, since the message takes its reason from errno,
// which a later call may overwrite.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// A normal exit fills exitCode and leaves signal at 0; a killing signal leaves exitCode at -1. So
// _exit(77) gives 77 and 0, while death by SIGSEGV gives -1 and 11 on Linux. wait4 serves here
// because it also returns the resource usage of this one child.
ChildResult waitFor(pid_t pid, std::string output) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ChildResult result;
  result.output = std::move(output);
  result.peakMemoryKiB = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// Feeds input into toChild (if open) while draining fromChild until it ends.
std::string pump(int toChild, int fromChild, const std::string& input) {
  std::string output;
  std::size_t sent = 0;
  // With nothing to send, closing at once gives the child end of file on its first read.
  if (toChild >= 0 && input.empty()) {
    close(toChild);
    toChild = -1;
  }
  char buffer[4096];
  // Setting a descriptor to -1 marks it finished and drops it from the next poll set, so the loop
  // ends once both are done.
  while (fromChild >= 0 || toChild >= 0) {
    pollfd fds[2];
    int count = 0;
    if (fromChild >= 0) fds[count++] = {fromChild, POLLIN, 0};
    if (toChild >= 0) fds[count++] = {toChild, POLLOUT, 0};
    // The 30 seconds bound a single wait without any event, not the whole run.
    if (poll(fds, static_cast<nfds_t>(count), 30000) <= 0) break;  // a hung child fails the test
    for (int i = 0; i < count; ++i) {
      // Any event counts, not just POLLIN: when the writer is gone poll may report a bare hang-up,
      // and the read then returns 0 and closes this side.
      if (fds[i].fd == fromChild && fds[i].revents) {
        ssize_t got = read(fromChild, buffer, sizeof buffer);
        if (got <= 0) {
          close(fromChild);
          fromChild = -1;
        } else {
          output.append(buffer, static_cast<std::size_t>(got));
        }
      } else if (fds[i].fd == toChild && fds[i].revents) {
        // A write may take fewer bytes than offered, so the next one starts at sent. If the child
        // has closed its input, the write fails and the rest of the input is dropped.
        ssize_t put = write(toChild, input.data() + sent, input.size() - sent);
        if (put > 0) sent += static_cast<std::size_t>(put);
        if (put <= 0 || sent == input.size()) {
          close(toChild);
          toChild = -1;
        }
      }
    }
  }
  if (fromChild >= 0) close(fromChild);
  if (toChild >= 0) close(toChild);
  return output;
}

// Called in the forked child, so the test's own environment stays as it was. If a name occurs
// twice, the later entry wins.
void changeEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  for (const auto& [name, value] : changes) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

}  // namespace

ChildResult runInChild(const std::function<void()>& body, OutputKind output) {
  int fds[2];
  int readEnd = -1;
  int writeEnd = -1;
  if (output == OutputKind::terminal) {
    check(openpty(&readEnd, &writeEnd, nullptr, nullptr, nullptr) == 0, "openpty");
    termios raw;
    tcgetattr(writeEnd, &raw);
    // Raw mode turns off output processing, which could otherwise turn a line feed into carriage
    // return and line feed and alter the captured bytes.
    cfmakeraw(&raw);
    tcsetattr(writeEnd, TCSANOW, &raw);
  } else {
    check(pipe(fds) == 0, "pipe");
    readEnd = fds[0];
    writeEnd = fds[1];
  }
  pid_t pid = fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    close(readEnd);
    dup2(writeEnd, STDOUT_FILENO);
    close(writeEnd);
    body();
    // _exit skips the exit handlers and stdio buffers copied from the test process, so buffered
    // text that body leaves unflushed is lost.
    _exit(0);
  }
  // The parent must give up its copy of the write end, or the read loop would not see the end of
  // output after the child exits.
  close(writeEnd);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(readEnd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // a pty answers EIO once the child has gone
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(readEnd);
  // Reaping comes after reading: a child with more output than the pipe holds blocks until it is
  // drained, and waiting first would deadlock.
  return waitFor(pid, text);
}

ChildResult runProgram(const ProcessSetup& setup) {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (setup.input == InputKind::pipe) check(pipe(in) == 0, "pipe");
  if (setup.output == OutputKind::pipe || setup.output == OutputKind::pipeWithoutReader) {
    check(pipe(out) == 0, "pipe");
  }
  if (setup.output == OutputKind::pipeWithoutReader) {
    // Closed before the fork so that neither process holds a read end and the child's writes meet
    // a broken pipe. The -1 tells pump there is nothing to read, so the result's output is empty.
    close(out[0]);
    out[0] = -1;
  }
  pid_t pid = fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    switch (setup.input) {
      case InputKind::pipe:
        dup2(in[0], STDIN_FILENO);
        close(in[0]);
        // Were the child to keep this copy of the write end, its own input would not reach end of
        // file when the parent closes the other.
        close(in[1]);
        break;
      case InputKind::closed:
        close(STDIN_FILENO);
        break;
      case InputKind::path: {
        int fd = open(setup.inputPath.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) fd = open(setup.inputPath.c_str(), O_RDONLY);
        dup2(fd, STDIN_FILENO);
        close(fd);
        break;
      }
    }
    switch (setup.output) {
      case OutputKind::pipe:
      case OutputKind::pipeWithoutReader:
        dup2(out[1], STDOUT_FILENO);
        if (out[0] >= 0) close(out[0]);
        close(out[1]);
        break;
      case OutputKind::closed:
        close(STDOUT_FILENO);
        break;
      case OutputKind::path: {
        int fd = open(setup.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        break;
      }
      case OutputKind::terminal:
        _exit(126);  // not offered here
    }
    if (!setup.errorPath.empty()) {
      int fd = open(setup.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, STDERR_FILENO);
      close(fd);
    }
    // Done before execProgram, so changes to CALCOMB_RUNNER, CALCOMB_BINARY or PATH also affect
    // which program is started.
    changeEnvironment(setup.environment);
    // An ignored signal stays ignored across fork and exec, and an earlier run in this process has
    // set SIGPIPE to be ignored.
    signal(SIGPIPE, SIG_DFL);  // as a shell would start it
    execProgram(setup.program, setup.arguments);
  }
  if (in[0] >= 0) close(in[0]);
  if (out[1] >= 0) close(out[1]);
  // Our own writes to a child that has stopped reading must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  std::string output = pump(in[1], out[0], setup.inputBytes);
  return waitFor(pid, output);
}

ChildResult runProgram(const std::string& inputBytes) {
  ProcessSetup setup;
  setup.inputBytes = inputBytes;
  return runProgram(setup);
}

std::string menuText() {
  return "programma per il calcolo combinatorio\r\n"
         "1 - Disposizioni\r\n"
         "2 - Disposizioni con ripetizione\r\n"
         "3 - Permutazioni\r\n"
         "4 - Combinazioni\r\n"
         "Scrivere il numero scelto poi premere return\r\n";
}

std::string exitPromptText() { return "Premi 5 per uscire dal programma\r\n"; }

// The closing blank line lies outside the pattern of normalizeReports, which passes it through
// from the real output unchanged.
std::string reportText(unsigned number) {
  return "Runtime error " + std::to_string(number) + " at $ADDR\r\n  $ADDR\r\n\r\n";
}

std::string normalizeReports(const std::string& output) {
  static const std::regex report(
      "Runtime error ([0-9]+) at \\$([0-9A-F]{8})\r\n  \\$([0-9A-F]{8})\r\n");
  std::string result;
  auto begin = std::sregex_iterator(output.begin(), output.end(), report);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& match = *it;
    // Skipping without moving last keeps the mismatched report in the text, as the next copy
    // starts from the old position.
    if (match[2] != match[3]) continue;
    result += output.substr(last, static_cast<std::size_t>(match.position(0)) - last);
    result += "Runtime error " + match[1].str() + " at $ADDR\r\n  $ADDR\r\n";
    last = static_cast<std::size_t>(match.position(0) + match.length(0));
  }
  return result + output.substr(last);
}

int startOnPipes(int& toChild, int& fromChild, bool nonBlockingInput, bool nonBlockingOutput) {
  int in[2];
  int out[2];
  if (pipe(in) != 0) return -1;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return -1;
  }
  // This holds for the whole test process from here on, not just for this child.
  signal(SIGPIPE, SIG_IGN);
  // The flag belongs to the open pipe end, which the child shares.
  if (nonBlockingInput) fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK);
  if (nonBlockingOutput) fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execProgram();
  }
  // Holding on to the child's ends would hide its exit: reads from fromChild would not end, and
  // writes to toChild would not fail.
  close(in[0]);
  close(out[1]);
  toChild = in[1];
  fromChild = out[0];
  // The caller now owns both descriptors and has to reap the pid, as nothing here waits for it.
  return pid;
}

std::string withoutBackTrace(const std::string& output, int* backTraceLines) {
  std::string text = normalizeReports(output);
  *backTraceLines = 0;
  std::size_t head = text.find("  $ADDR\r\n");
  if (head == std::string::npos) return text;
  // 9 is the length of the address line just found: two spaces, five characters of $ADDR and the
  // line ending.
  head += 9;
  // A back-trace line has 13 characters: two spaces, the dollar sign, eight digits and the line
  // ending. Erasing at head moves the next line to the same place, so three lines take three
  // passes and 39 characters. The blank line after the report stops the loop.
  while (text.compare(head, 3, "  $") == 0 && text.size() >= head + 13) {
    text.erase(head, 13);
    ++*backTraceLines;
  }
  return text;
}

void execProgram(const std::string& program, const std::vector<std::string>& arguments) {
  const char* fromEnvironment = std::getenv("CALCOMB_RUNNER");
  // A variable that is set but empty still replaces the build's value and means no runner.
  std::string runner = fromEnvironment ? fromEnvironment : CALCOMB_RUNNER;
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < runner.size()) {
    std::size_t end = runner.find(' ', at);
    if (end == std::string::npos) end = runner.size();
    // Runs of spaces yield no empty words. Quotes have no special meaning, so a runner path
    // containing a space would be split.
    if (end > at) words.push_back(runner.substr(at, end - at));
    at = end + 1;
  }
  words.push_back(program.empty() ? calcombPath() : program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not grow or change from here until
  // execvp.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

std::string trapProbePath() {
  const char* fromEnvironment = std::getenv("CALCOMB_TRAP_PROBE");
  return fromEnvironment ? fromEnvironment : CALCOMB_TRAP_PROBE;
}

namespace {
// Without the variable both target questions answer false, which stands for the system the tests
// run on.
bool targetIs(const char* name) {
  const char* target = std::getenv("CALCOMB_TARGET");
  return target != nullptr && std::string(target) == name;
}
}  // namespace

bool targetIsWindows() { return targetIs("windows"); }
bool targetIsWasm() { return targetIs("wasm"); }

std::string calcombPath() {
  const char* fromEnvironment = std::getenv("CALCOMB_BINARY");
  return fromEnvironment ? fromEnvironment : CALCOMB_BINARY;
}

}  // namespace testing_support
