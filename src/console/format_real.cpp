#include "console/format_real.h"

#include "console/format_real_impl.h"
#include "console/io_result.h"

namespace console {

ShortText formatReal(platform::Extended value, std::int32_t width, std::int32_t decimals) {
  return format_real_impl::format(value, width, decimals);
}

void writeReal(int kind, std::int32_t decimals, std::int32_t width, TextStream& stream,
               platform::Extended value) {
  (void)kind;  // kDoubleKind is the only one there is
  if (ioResult != 0) return;
  writeText(width, stream, formatReal(value, width, decimals).view());
}

}  // namespace console
