// The environment as the host hands it over through WASI (Node's launcher
// passes its own; the page passes none). The program keeps no copy of it
// from start-up, as the C library's would, with its allocator: the first
// lookup asks the host for the whole of it, into pages grown at the end of
// linear memory for it alone. Only the help reads it, and the run ends right
// after, so those pages are never given back.
#include <wasi/api.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/environment.h"

namespace platform {

namespace {

constexpr std::size_t kPageBytes = 65536;

struct Environment {
  bool fetched = false;
  char** variables = nullptr;  // "NAME=value", each ended by a NUL
  std::size_t count = 0;
};
Environment environment;

void fetchEnvironment() {
  environment.fetched = true;
  __wasi_size_t count = 0;
  __wasi_size_t textBytes = 0;
  if (__wasi_environ_sizes_get(&count, &textBytes) != 0 || count == 0) return;
  const std::size_t listBytes = count * sizeof(char*);
  const std::size_t pages = (listBytes + textBytes + kPageBytes - 1) / kPageBytes;
  const std::size_t firstPage = __builtin_wasm_memory_grow(0, pages);
  if (firstPage == SIZE_MAX) return;
  auto* start = reinterpret_cast<std::uint8_t*>(firstPage * kPageBytes);
  if (__wasi_environ_get(reinterpret_cast<std::uint8_t**>(start), start + listBytes) != 0) return;
  environment.variables = reinterpret_cast<char**>(start);
  environment.count = count;
}

}  // namespace

const char* environmentVariable(const char* name) {
  if (!environment.fetched) fetchEnvironment();
  const std::size_t length = std::strlen(name);
  for (std::size_t i = 0; i < environment.count; ++i) {
    const char* variable = environment.variables[i];
    if (std::strncmp(variable, name, length) == 0 && variable[length] == '=') return variable + length + 1;
  }
  return nullptr;
}

const char* userInterfaceLanguage() { return nullptr; }

}  // namespace platform
