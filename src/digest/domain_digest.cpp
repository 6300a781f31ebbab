// domain_digest: every calculation of the dialogue over the whole domain
// of stored N and K, one line "C N H" per calculation and N (digest/
// domain.h), on every core; the output's SHA-256 closes standard error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "digest/domain.h"
#include "digest/options.h"
#include "digest/sha256.h"
#include "digest/workers.h"
#include "platform/os.h"

namespace {

using dialogue::Calculation;

// One output line's worth of work; its index in the items is also the index of its hash in the
// results.
struct Item {
  Calculation calculation;
  std::int16_t n;
};

std::vector<Item> itemsOf(const digest::Options& options) {
  std::vector<Item> items;
  for (int c = 1; c <= 4; ++c) {
    if (!options.calculation[c]) continue;
    // n is 32 bits wide so that it can pass a bound of 32767: from -32768 by a stride of 65535 it
    // takes -32768, then 32767, and 98302 ends the loop.
    for (std::int32_t n = options.from; n <= options.to; n += options.stride) {
      items.push_back({static_cast<Calculation>(c), static_cast<std::int16_t>(n)});
    }
  }
  return items;
}

void writeOut(const std::string& bytes) {
  std::uint32_t written = 0;
  const platform::Handle out = platform::standardHandle(platform::StandardStream::output);
  // A short write counts as a failure too, since the output would lack bytes that the SHA-256
  // covers.
  if (!platform::writeBytes(out, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written) ||
      written != bytes.size()) {
    std::fputs("domain_digest: cannot write the output\n", stderr);
    std::exit(1);
  }
}

// The lines in order, as each comes ready, and the progress.
struct Writer {
  const std::vector<Item>& items;
  std::size_t written = 0;
  // No percentage is 101, so the first call shows its line even at 0%.
  std::size_t shownPercent = 101;
  digest::Sha256 sha;

  explicit Writer(const std::vector<Item>& all) : items(all) {}

  void writeReady(const digest::Results& hashes) {
    std::string text;
    char line[48];
    // Stops at the first hash not ready, even if later ones are, and resumes there on the next
    // call. The output and its SHA-256 thus keep the items' order however the workers finish.
    for (; written < items.size() && hashes.ready(written); ++written) {
      const Item& item = items[written];
      std::snprintf(line, sizeof line, "%d %d %016llx\n", static_cast<int>(item.calculation), item.n,
                    static_cast<unsigned long long>(hashes.value(written)));
      text += line;
    }
    if (text.empty()) return;
    sha.add(text);
    writeOut(text);
  }

  void showProgress() {
    // The division rounds down, so 100% appears only once every line is written: 999 of 1000 shows
    // 99%.
    const std::size_t percent = items.empty() ? 100 : written * 100 / items.size();
    if (percent == shownPercent) return;
    shownPercent = percent;
    std::fprintf(stderr, "\rdomain_digest: %zu of %zu lines (%zu%%)", written, items.size(), percent);
    std::fflush(stderr);
  }
};

}  // namespace

int main(int argc, char** argv) {
  digest::Options options;
  const std::string error = digest::parseOptions(argc, argv, options);
  if (!error.empty() || options.help) {
    if (!error.empty()) std::fprintf(stderr, "domain_digest: %s\n", error.c_str());
    std::fputs(digest::kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  const std::vector<Item> items = itemsOf(options);
  const unsigned jobs = options.jobs != 0 ? static_cast<unsigned>(options.jobs) : digest::availableWorkers();
  // This thread computes the divisors, whose larger factorials overflow a double, so it needs the
  // masked control word first. The table must be full before the workers start, as they all read
  // it.
  digest::enterDigestFloatUnit();
  digest::prepareDomain();
  Writer writer(items);
  // A slot that no worker fills stays null, which the delete at the end accepts.
  std::vector<digest::Scratch*> scratches(jobs);  // each worker's
  digest::runInParallel(
      items.size(), jobs,
      [&](unsigned j) {
        digest::enterDigestFloatUnit();
        scratches[j] = digest::newScratch();
      },
      [&](std::size_t i, unsigned j) { return digest::digestOf(items[i].calculation, items[i].n, *scratches[j]); },
      [&](const digest::Results& hashes) {
        writer.writeReady(hashes);
        writer.showProgress();
      });
  for (digest::Scratch* s : scratches) digest::deleteScratch(s);
  std::fprintf(stderr, "\nSHA-256 %s\n", writer.sha.hex().c_str());
  return 0;
}
