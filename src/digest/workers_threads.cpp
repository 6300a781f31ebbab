/*
 * Runs the work on threads that draw item indices from one shared counter, while the calling
 * thread polls until the last of them has finished.
 */
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "digest/workers.h"

namespace digest {

unsigned availableWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  // The library answers 0 when it cannot tell the number.
  return cores == 0 ? 1 : cores;
}

void runInParallel(std::size_t count, unsigned jobs, const std::function<void(unsigned)>& prepareWorker,
                   const std::function<std::uint64_t(std::size_t, unsigned)>& work,
                   const std::function<void(const Results&)>& waiting) {
  const std::unique_ptr<ResultSlot[]> slots(new ResultSlot[count]());
  const Results results(slots.get());
  std::atomic<std::size_t> next{0};
  std::atomic<unsigned> running{jobs};
  std::vector<std::thread> threads;
  for (unsigned j = 0; j < jobs; ++j) {
    threads.emplace_back([&, j] {
      prepareWorker(j);
      // Each index goes to one thread; with 3 items and 2 jobs, next ends at 5, one overshoot per
      // thread.
      for (std::size_t i; (i = next.fetch_add(1)) < count;) results.set(i, work(i, j));
      running.fetch_sub(1);
    });
  }
  while (running.load() != 0) {
    waiting(results);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Destroying a thread that is still joinable would terminate the process.
  for (std::thread& thread : threads) thread.join();
  waiting(results);
}

}  // namespace digest
