/*
 * Instantiates the shared conversion for the program's own extended type and writes its text to
 * streams.
 */
#include "console/format_real.h"

#include "console/format_real_impl.h"
#include "console/io_result.h"

namespace console {

ShortText formatReal(platform::Extended value, std::int32_t width, std::int32_t decimals) {
  return format_real_impl::format(value, width, decimals);
}

void writeReal(TextStream& stream, platform::Extended value, std::int32_t width, std::int32_t decimals) {
  // With an error already pending, nothing is formatted or written.
  if (ioResult != 0) return;
  writeText(stream, formatReal(value, width, decimals).view(), width);
}

}  // namespace console
