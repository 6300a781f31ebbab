// The domain digest against the real program: its result lines and its
// verdicts of 205 beside the calculator's own bytes and exit code, its
// lines' hashes beside the FNV-1a of the calculator's lines over every K,
// and its command line: the selection, the order, the closing SHA-256 and
// the errors.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "digest/domain.h"
#include "digest/sha256.h"
#include "support/process.h"

namespace {

using namespace testing_support;
using dialogue::Calculation;

// The digest as built, or CALCOMB_DOMAIN_DIGEST (another build's, run
// through CALCOMB_RUNNER as the calculator is).
std::string digestPath() {
  const char* fromEnvironment = std::getenv("CALCOMB_DOMAIN_DIGEST");
  return fromEnvironment ? fromEnvironment : CALCOMB_DOMAIN_DIGEST;
}

struct DigestRun {
  std::string output;
  std::string errors;
  int exitCode;
};

DigestRun runDigest(const std::vector<std::string>& arguments) {
  ProcessSetup setup;
  setup.program = digestPath();
  setup.arguments = arguments;
  setup.input = InputKind::closed;
  char errorPath[] = "/tmp/domain_digest_errors_XXXXXX";
  const int fd = mkstemp(errorPath);
  if (fd >= 0) close(fd);
  setup.errorPath = errorPath;
  ChildResult run = runProgram(setup);
  std::ifstream file(errorPath, std::ios::binary);
  std::stringstream errors;
  errors << file.rdbuf();
  std::remove(errorPath);
  return {run.output, errors.str(), run.exitCode};
}

// The calculator on input from a file: a session of many thousand
// calculations, more than a pipe holds while it writes its screens.
ChildResult runFromFile(const std::string& input) {
  char inputPath[] = "/tmp/domain_digest_input_XXXXXX";
  const int fd = mkstemp(inputPath);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fd);
  ProcessSetup setup;
  setup.input = InputKind::path;
  setup.inputPath = inputPath;
  ChildResult run = runProgram(setup);
  std::remove(inputPath);
  return run;
}

bool isResultLine(const std::string& line) {
  for (const char* opening : {"le disposizioni di ", "le disposizioni con ripetizione di ", "le permutazioni di ",
                              "Le combinazioni di "}) {
    if (line.rfind(opening, 0) == 0) return true;
  }
  return false;
}

// The calculator's result lines, CR LF included, in the order written.
std::vector<std::string> resultLinesOf(const std::string& output) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < output.size();) {
    std::size_t end = output.find("\r\n", at);
    if (end == std::string::npos) break;
    std::string line = output.substr(at, end - at);
    if (isResultLine(line)) lines.push_back(line + "\r\n");
    at = end + 2;
  }
  return lines;
}

// What the calculator writes for calculation c with stored N and each K in
// ks: its result line for each, or "205\r\n" where the run ends in 205. As
// few runs as it takes: one session goes on until a 205 ends it.
std::string calculatorLines(int c, int n, const std::vector<int>& ks) {
  std::string text;
  for (std::size_t from = 0; from < ks.size();) {
    std::string input;
    for (std::size_t i = from; i < ks.size(); ++i) {
      input += std::to_string(c) + "\n" + std::to_string(n);
      input += (c == 3 ? std::string() : " " + std::to_string(ks[i])) + "\n0\n";
    }
    ChildResult run = runFromFile(input + "5\n");
    const std::vector<std::string> lines = resultLinesOf(run.output);
    for (const std::string& line : lines) text += line;
    from += lines.size();
    if (run.exitCode != 205) {
      EXPECT_EQ(run.exitCode, 0) << "C " << c << " N " << n;
      EXPECT_EQ(from, ks.size());
      break;
    }
    text += "205\r\n";
    ++from;
  }
  return text;
}

std::string hex16(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

class DomainLines : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    digest::enterDigestFloatUnit();
    digest::prepareDomain();
    scratch = digest::newScratch();
  }
  static void TearDownTestSuite() { digest::deleteScratch(scratch); }
  static digest::Scratch* scratch;
};
digest::Scratch* DomainLines::scratch = nullptr;

struct LineCase {
  int c, n, k;
};

// The limits of each calculation: where the last result fits and where the
// first overflow comes, and the loops of 32768 passes.
TEST_F(DomainLines, ResultLinesAndVerdictsAreTheCalculatorsOnTheLimits) {
  const LineCase cases[] = {
      {1, 170, 170}, {1, 170, 171}, {1, 171, 170}, {1, 171, 171}, {1, 5, 2}, {1, 2, 4}, {1, -2, 3},
      {1, 4, -32768}, {1, 3, -32768}, {1, 170, -32768}, {1, 171, -32768}, {1, -1, -32768}, {1, -1, 170},
      {1, -1, 171}, {1, 32767, 32767}, {1, -32768, 1}, {1, -32768, 70}, {1, 5, -32767},
      {2, 2, 1023}, {2, 2, 1024}, {2, -2, 1023}, {2, -2, 1024}, {2, 10, 308}, {2, 10, 309}, {2, 0, 3},
      {2, -1, 32767}, {2, 0, -32768}, {2, 32767, -32768}, {2, -32768, 68}, {2, -32768, 69},
      {3, 170, 0}, {3, 171, 0}, {3, -32768, 0}, {3, -32767, 0}, {3, 0, 0}, {3, 1, 0}, {3, 2, 0}, {3, 32767, 0},
      {4, 170, 170}, {4, 171, 170}, {4, 170, 171}, {4, 171, 171}, {4, 5, 171}, {4, 1000, 120}, {4, 1000, 119},
      {4, 40, 20}, {4, 2, 4}, {4, -5, 2}, {4, 0, -32768}, {4, 5, -32768}, {4, 49, 6}, {4, 5, 0},
      {4, 32767, 1}, {4, -32768, 1}, {4, 1029, 1028}, {4, 32767, 32767},
  };
  for (const LineCase& c : cases) {
    const std::string expected = calculatorLines(c.c, c.n, {c.k});
    EXPECT_EQ(digest::resultLine(static_cast<Calculation>(c.c), static_cast<std::int16_t>(c.n),
                                 static_cast<std::int16_t>(c.k), *scratch),
              expected)
        << "C " << c.c << " N " << c.n << " K " << c.k;
  }
}

// Every K of a few N, hashed from the calculator's own lines: whole N whose
// runs seldom end in 205, since each 205 takes a run of its own. One test an
// N, since each takes the calculator through 65,536 calculations: on an
// emulated build they are the suite's longest, and run side by side.
struct WholeLine {
  int c, n;
};

class EveryK : public ::testing::TestWithParam<WholeLine> {};

TEST_P(EveryK, LineHashesTheCalculatorsLines) {
  const WholeLine w = GetParam();
  std::vector<int> everyK;
  for (int k = -32768; k <= 32767; ++k) everyK.push_back(k);
  digest::Fnv1a hash;
  hash.add(calculatorLines(w.c, w.n, everyK));
  const DigestRun run =
      runDigest({"--calc", std::to_string(w.c), "--from", std::to_string(w.n), "--to", std::to_string(w.n)});
  EXPECT_EQ(run.output, std::to_string(w.c) + " " + std::to_string(w.n) + " " + hex16(hash.hash) + "\n");
  EXPECT_EQ(run.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(DomainDigest, EveryK, ::testing::Values(WholeLine{1, 5}, WholeLine{2, -1}),
                         [](const ::testing::TestParamInfo<WholeLine>& info) {
                           return "C" + std::to_string(info.param.c) + "_N" +
                                  (info.param.n < 0 ? "minus" + std::to_string(-info.param.n)
                                                    : std::to_string(info.param.n));
                         });

// Permutations: one line each, around both limits.
TEST(DomainDigest, PermutationLinesHashTheCalculatorsLines) {
  std::string expected;
  for (int n : {-32768, -32767, -1, 0, 1, 2, 169, 170, 171, 172}) {
    digest::Fnv1a hash;
    hash.add(calculatorLines(3, n, {0}));
    expected += "3 " + std::to_string(n) + " " + hex16(hash.hash) + "\n";
  }
  std::string output;
  for (auto range : {std::pair{-32768, -32767}, std::pair{-1, 2}, std::pair{169, 172}}) {
    output += runDigest({"--calc", "3", "--from", std::to_string(range.first), "--to", std::to_string(range.second)})
                  .output;
  }
  EXPECT_EQ(output, expected);
}

// "C N H" lines: the calculation and N, then 16 lower-case hex digits.
std::vector<std::pair<int, int>> keysOf(const std::string& output) {
  std::vector<std::pair<int, int>> keys;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    int c = 0, n = 0;
    char hash[17] = {};
    EXPECT_EQ(std::sscanf(line.c_str(), "%d %d %16[0-9a-f]", &c, &n, hash), 3) << line;
    EXPECT_EQ(std::string(hash).size(), 16u) << line;
    EXPECT_EQ(line, std::to_string(c) + " " + std::to_string(n) + " " + hash);
    keys.emplace_back(c, n);
  }
  return keys;
}

TEST(DomainDigest, SelectsCalculationsAndNInOrder) {
  using Keys = std::vector<std::pair<int, int>>;
  struct SelectionCase {
    std::vector<std::string> arguments;
    Keys keys;
  };
  const SelectionCase cases[] = {
      {{"--calc", "4", "--calc", "2", "--calc", "4", "--from", "-32768", "--to", "-32761", "--stride", "3"},
       {{2, -32768}, {2, -32765}, {2, -32762}, {4, -32768}, {4, -32765}, {4, -32762}}},
      {{"--from", "32767"}, {{1, 32767}, {2, 32767}, {3, 32767}, {4, 32767}}},
      {{"--calc", "3", "--stride", "65535"}, {{3, -32768}, {3, 32767}}},
      {{"--calc", "1", "--to", "-32767", "--jobs", "1"}, {{1, -32768}, {1, -32767}}},
  };
  for (const SelectionCase& c : cases) {
    const DigestRun run = runDigest(c.arguments);
    EXPECT_EQ(keysOf(run.output), c.keys) << c.arguments[1];
    EXPECT_EQ(run.exitCode, 0);
  }
}

// The same lines on one thread or several, each N's the same whatever
// else is selected; and standard error ends with the output's SHA-256.
TEST(DomainDigest, OutputIsTheSameOnAnyJobsAndEndsWithItsSha256) {
  const std::vector<std::string> range = {"--from", "165", "--to", "175"};
  std::vector<std::string> oneJob = range, threeJobs = range;
  oneJob.insert(oneJob.end(), {"--jobs", "1"});
  threeJobs.insert(threeJobs.end(), {"--jobs", "3"});
  const DigestRun one = runDigest(oneJob);
  const DigestRun three = runDigest(threeJobs);
  EXPECT_EQ(one.output, three.output);
  EXPECT_EQ(keysOf(one.output).size(), 44u);
  const DigestRun single = runDigest({"--calc", "4", "--from", "170", "--to", "170"});
  EXPECT_NE(one.output.find(single.output), std::string::npos);
  for (const DigestRun* run : {&one, &three, &single}) {
    digest::Sha256 sha;
    sha.add(run->output);
    const std::string closing = "SHA-256 " + sha.hex() + "\n";
    std::string errors = run->errors;  // standard error is text: CR LF on Windows
    if (errors.size() >= 2 && errors.compare(errors.size() - 2, 2, "\r\n") == 0) errors.erase(errors.size() - 2, 1);
    ASSERT_GE(errors.size(), closing.size());
    EXPECT_EQ(errors.substr(errors.size() - closing.size()), closing);
  }
}

// The processes whose parent is pid, from /proc.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state;
    pid_t parent;
    if (rest >> state >> parent && parent == pid) children.push_back(std::stoi(entry.path().filename()));
  }
  return children;
}

// On Linux each worker is a process: one killed halfway ends the run with
// exit code 1 and a message, and no closing SHA-256, as if it had finished.
TEST(DomainDigest, AWorkerThatDiesFailsTheRun) {
  if (targetIsWindows() || targetIsWasm()) GTEST_SKIP() << "workers are threads there, or there are none";
  char errorPath[] = "/tmp/domain_digest_errors_XXXXXX";
  const int errors = mkstemp(errorPath);
  ASSERT_GE(errors, 0);
  const pid_t digest = fork();
  ASSERT_GE(digest, 0);
  if (digest == 0) {
    const int nowhere = open("/dev/null", O_RDWR);
    dup2(nowhere, 0);
    dup2(nowhere, 1);
    dup2(errors, 2);
    execProgram(digestPath(), {"--calc", "1", "--from", "0", "--to", "400", "--jobs", "2"});  // a second or more
  }
  close(errors);
  // Whatever assertion below fails, the run and its file do not outlive the test.
  struct Cleanup {
    pid_t digest;
    const char* path;
    bool reaped = false;
    ~Cleanup() {
      if (!reaped) {
        kill(digest, SIGKILL);
        waitpid(digest, nullptr, 0);
      }
      std::remove(path);
    }
  } cleanup{digest, errorPath};
  std::vector<pid_t> workers;
  for (int tries = 0; tries < 200 && workers.size() < 2; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    workers = childrenOf(digest);
  }
  ASSERT_EQ(workers.size(), 2u);
  kill(workers[0], SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(digest, &status, 0), digest);
  cleanup.reaped = true;
  std::ifstream file(errorPath, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  ASSERT_TRUE(WIFEXITED(status)) << text.str();
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(text.str().find("domain_digest: a worker ended abnormally\n"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("SHA-256"), std::string::npos) << text.str();
}

TEST(DomainDigest, RejectsBadArgumentsWithUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"--calc", "0"},     {"--calc", "5"},      {"--from", "-32769"}, {"--to", "32768"},
      {"--stride", "0"},   {"--jobs", "0"},      {"--from", "x"},      {"--stride", "1.5"},
      {"--from", ""},      {"--bogus", "1"},     {"--from"},           {"--from", "5", "--to", "4"},
      {"extra"},           {"--calc", "1", "-5"}};
  for (const auto& arguments : cases) {
    const DigestRun run = runDigest(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments[0];
    EXPECT_EQ(run.output, "") << arguments[0];
    EXPECT_NE(run.errors.find("usage: domain_digest"), std::string::npos) << arguments[0];
    EXPECT_EQ(run.errors.rfind("domain_digest: ", 0), 0u) << arguments[0];
  }
}

}  // namespace
