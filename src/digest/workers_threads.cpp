#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "digest/workers.h"

namespace digest {

unsigned availableWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

void runInParallel(std::size_t count, unsigned jobs, const std::function<void(unsigned)>& prepareThread,
                   const std::function<void(std::size_t, unsigned)>& work, const std::function<void()>& waiting) {
  std::atomic<std::size_t> next{0};
  std::atomic<unsigned> running{jobs};
  std::vector<std::thread> threads;
  for (unsigned j = 0; j < jobs; ++j) {
    threads.emplace_back([&, j] {
      prepareThread(j);
      for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i, j);
      running.fetch_sub(1);
    });
  }
  while (running.load() != 0) {
    waiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (std::thread& thread : threads) thread.join();
  waiting();
}

}  // namespace digest
