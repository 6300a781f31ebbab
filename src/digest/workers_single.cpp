/*
 * Does all the work on the calling thread, in index order as worker 0, and reports after each
 * result.
 */
#include <memory>

#include "digest/workers.h"

namespace digest {

unsigned availableWorkers() { return 1; }

void runInParallel(std::size_t count, unsigned, const std::function<void(unsigned)>& prepareWorker,
                   const std::function<std::uint64_t(std::size_t, unsigned)>& work,
                   const std::function<void(const Results&)>& waiting) {
  const std::unique_ptr<ResultSlot[]> slots(new ResultSlot[count]());
  const Results results(slots.get());
  prepareWorker(0);
  for (std::size_t i = 0; i < count; ++i) {
    results.set(i, work(i, 0));
    waiting(results);
  }
  // With no items the loop never reports, so the closing call is made here.
  if (count == 0) waiting(results);
}

}  // namespace digest
