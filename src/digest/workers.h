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

// Calls work(i) once for each i below count, on `jobs` threads (each first
// calls prepareThread), and meanwhile waiting() on this thread, about every
// tenth of a second and once at the end; without threads, work in order
// and waiting() after each call.
void runInParallel(std::size_t count, unsigned jobs, const std::function<void()>& prepareThread,
                   const std::function<void(std::size_t)>& work, const std::function<void()>& waiting);

}  // namespace digest
