// The digest's work on every core where the system has threads, and on
// this thread alone where it has none (the WebAssembly module, which its
// Node launcher runs as many times side by side instead). The build picks
// workers_threads.cpp or workers_single.cpp by whether std::thread builds.
#pragma once

#include <cstddef>
#include <functional>

namespace digest {

// How many threads the machine runs at once; 1 without threads.
unsigned availableWorkers();

// Calls work(i, j) once for each i below count, on `jobs` threads numbered
// j from 0 (each first calls prepareThread(j)), and meanwhile waiting() on
// this thread, about every tenth of a second and once at the end; without
// threads, work in order on thread 0 and waiting() after each call.
void runInParallel(std::size_t count, unsigned jobs, const std::function<void(unsigned)>& prepareThread,
                   const std::function<void(std::size_t, unsigned)>& work, const std::function<void()>& waiting);

}  // namespace digest
