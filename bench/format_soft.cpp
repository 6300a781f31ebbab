/*
 * Widens a double to the software extended type and runs the shared conversion template on it.
 */
#include "console/format_real_impl.h"
#include "formatters.h"
#include "platform/soft/soft_extended.h"

console::ShortText formatSoft(double value, std::int32_t width, std::int32_t decimals) {
  return console::format_real_impl::format(platform::SoftExtended::fromDouble(value), width, decimals);
}
