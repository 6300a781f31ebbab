// The digest's work on every core. On Linux each worker is a process of its
// own: the software type keeps its control word and flags in globals that
// the process's threads would share, and share them racily
// (platform/soft/soft_control.h), while the x87's state is each thread's.
// Elsewhere each is a thread where the system has threads (Windows, whose
// builds use the x87), and the work runs on this thread alone where it has
// none (the WebAssembly module, which its Node launcher runs as many times
// side by side instead). The build picks workers_processes.cpp,
// workers_threads.cpp or workers_single.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace digest {

// How many workers the machine runs at once; 1 without threads.
unsigned availableWorkers();

// One result of the work, and whether it is there yet. The slots live
// where every worker can write them (shared memory, for processes).
// (ready is a word, not a bool: some processors, riscv64 among them, have
// no atomic operations on a byte of their own.)
struct ResultSlot {
  std::atomic<std::uint64_t> value;
  std::atomic<std::uint32_t> ready;
};

class Results {
 public:
  explicit Results(ResultSlot* slots) : slots_(slots) {}
  bool ready(std::size_t i) const { return slots_[i].ready.load(std::memory_order_acquire) != 0; }
  std::uint64_t value(std::size_t i) const { return slots_[i].value.load(std::memory_order_relaxed); }
  void set(std::size_t i, std::uint64_t value) const {
    slots_[i].value.store(value, std::memory_order_relaxed);
    slots_[i].ready.store(1, std::memory_order_release);
  }

 private:
  ResultSlot* slots_;
};

// Sets result i to work(i, j) for each i below count, on `jobs` workers
// numbered j from 0 (each first calls prepareWorker(j)), and meanwhile
// calls waiting(results) here, about every tenth of a second and once at
// the end, when every result is ready; without threads, works in order on
// worker 0 and calls waiting after each result. A worker that does not end
// normally ends the run with a message and exit code 1.
void runInParallel(std::size_t count, unsigned jobs, const std::function<void(unsigned)>& prepareWorker,
                   const std::function<std::uint64_t(std::size_t, unsigned)>& work,
                   const std::function<void(const Results&)>& waiting);

}  // namespace digest
