#include "digest/workers.h"

namespace digest {

unsigned availableWorkers() { return 1; }

void runInParallel(std::size_t count, unsigned, const std::function<void(unsigned)>& prepareThread,
                   const std::function<void(std::size_t, unsigned)>& work, const std::function<void()>& waiting) {
  prepareThread(0);
  for (std::size_t i = 0; i < count; ++i) {
    work(i, 0);
    waiting();
  }
}

}  // namespace digest
