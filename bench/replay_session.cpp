// The baseline for the session benchmark: the calculator's system calls and
// nothing else. Reads standard input to its end in 256-byte reads, as the
// calculator does, and writes the given transcript one line per write,
// spreading the lines over the reads as evenly as the session does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: replay_session TRANSCRIPT INPUT_BYTES < INPUT\n");
    return 2;
  }
  const double inputBytes = std::atof(argv[2]);
  std::string transcript;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 2;
  char chunk[65536];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) transcript.append(chunk, static_cast<std::size_t>(got));
  close(fd);

  std::size_t lines = 0;
  for (char c : transcript) lines += c == '\n';
  const double linesPerRead = inputBytes > 0 ? lines / (inputBytes / 256.0) : lines;

  char buffer[256];
  std::size_t line = 0;
  double due = 0;
  bool inputLeft = true;
  while (inputLeft || line < transcript.size()) {
    if (inputLeft && read(0, buffer, sizeof buffer) <= 0) inputLeft = false;
    due += inputLeft ? linesPerRead : static_cast<double>(lines);
    for (; due >= 1 && line < transcript.size(); due -= 1) {
      std::size_t end = transcript.find('\n', line);
      end = end == std::string::npos ? transcript.size() : end + 1;
      if (write(1, transcript.data() + line, end - line) < 0) return 1;
      line = end;
    }
  }
  return 0;
}
