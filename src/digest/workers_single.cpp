#include "digest/workers.h"

namespace digest {

unsigned availableWorkers() { return 1; }

void runInParallel(std::size_t count, unsigned, const std::function<void()>& prepareThread,
                   const std::function<void(std::size_t)>& work, const std::function<void()>& waiting) {
  prepareThread();
  for (std::size_t i = 0; i < count; ++i) {
    work(i);
    waiting();
  }
}

}  // namespace digest
