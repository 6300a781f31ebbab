// The workers as processes, forked once the work's shared tables are
// ready (they inherit them). The results, and the index of the next item
// to take, lie in a shared anonymous mapping: lock-free atomics there work
// across processes as across threads.
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "digest/workers.h"

namespace digest {

namespace {

// The mapping: the next item's index, then the results.
constexpr std::size_t kSlotsAt = (sizeof(std::atomic<std::size_t>) + alignof(ResultSlot) - 1) / alignof(ResultSlot) *
                                 alignof(ResultSlot);

static_assert(std::atomic<std::size_t>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<std::uint32_t>::is_always_lock_free);

[[noreturn]] void fail(const char* what, const std::vector<pid_t>& workers) {
  for (pid_t worker : workers) kill(worker, SIGKILL);
  std::fprintf(stderr, "\ndomain_digest: %s\n", what);
  std::exit(1);
}

}  // namespace

// The cores this process may run on: fewer than the machine's under
// taskset or a container's limit.
unsigned availableWorkers() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  const int count = CPU_COUNT(&cores);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

void runInParallel(std::size_t count, unsigned jobs, const std::function<void(unsigned)>& prepareWorker,
                   const std::function<std::uint64_t(std::size_t, unsigned)>& work,
                   const std::function<void(const Results&)>& waiting) {
  std::vector<pid_t> workers;
  const std::size_t bytes = kSlotsAt + count * sizeof(ResultSlot);
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) fail("cannot map memory for the workers", workers);
  auto* next = new (memory) std::atomic<std::size_t>{0};
  auto* slots = reinterpret_cast<ResultSlot*>(static_cast<char*>(memory) + kSlotsAt);
  for (std::size_t i = 0; i < count; ++i) new (&slots[i]) ResultSlot{};
  const Results results(slots);

  std::fflush(nullptr);  // nothing buffered is written twice
  for (unsigned j = 0; j < jobs; ++j) {
    const pid_t worker = fork();
    if (worker < 0) fail("cannot start a worker", workers);
    if (worker == 0) {
      prepareWorker(j);
      for (std::size_t i; (i = next->fetch_add(1)) < count;) results.set(i, work(i, j));
      _exit(0);
    }
    workers.push_back(worker);
  }
  // A worker that has ended leaves the list, so that a failure kills only
  // the ones still running, never a process that has taken a freed id.
  while (!workers.empty()) {
    waiting(results);
    usleep(100000);
    int status;
    for (pid_t ended; (ended = waitpid(-1, &status, WNOHANG)) > 0;) {
      if (const auto at = std::find(workers.begin(), workers.end(), ended); at != workers.end()) workers.erase(at);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("a worker ended abnormally", workers);
    }
  }
  waiting(results);
  munmap(memory, bytes);
}

}  // namespace digest
