/*
 * Widens a double to the x87 extended type and runs the shared conversion on it.
 */
#include "console/format_real_impl.h"
#include "formatters.h"
#include "platform/x87/x87_extended.h"

console::ShortText formatX87(double value, std::int32_t width, std::int32_t decimals) {
  return console::format_real_impl::format(platform::X87Extended::fromDouble(value), width, decimals);
}
