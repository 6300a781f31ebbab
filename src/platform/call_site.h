// Where a routine was called from, as the error report gives it: a code
// address in the caller. A routine that reports it takes a CallSite as its
// last parameter, defaulted to CALCOMB_CALL_SITE, and must not be inlined.
//
// CALCOMB_RETURN_ADDRESS(site): where the caller goes on after the call.
// CALCOMB_CALL_ADDRESS(site): an address inside the call instruction itself.
//
// Natively these are the routine's own return address and the CallSite is
// empty. WebAssembly keeps return addresses out of the program's reach, so
// the place is taken at the call instead: an import call there, which the
// module's finishing step (tools/wasm-finish) replaces by a constant, the
// byte offset of that place in the finished module. The same on every
// engine and every run, free at run time, and what tools/wasm-address turns
// into the name of the calling function.
#pragma once

#include <cstdint>

#if defined(__wasm__)

// In a default argument these name the line and column of the call.
#define CALCOMB_CALL_SITE ::platform::CallSite(__builtin_LINE(), __builtin_COLUMN())

namespace platform {

namespace wasi {
// Answers nothing at run time: tools/wasm-finish replaces every call, the
// constant argument and all, by the offset. The argument tells one call
// from another (its line and column), so that no optimiser folds two places
// into one; it lies in [2^30, 2^31), where it always takes five bytes,
// which leaves the finishing step room for a five-byte offset.
__attribute__((import_module("calcomb"), import_name("call_site"))) std::uint32_t callSite(std::uint32_t tag);
}  // namespace wasi

class CallSite {
 public:
  [[gnu::always_inline]] CallSite(unsigned line, unsigned column)
      : offset_(wasi::callSite(0x40000000u | ((line & 0xFFFFFu) << 10) | (column & 0x3FFu))) {}
  const void* address() const { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset_)); }

 private:
  std::uint32_t offset_;
};

}  // namespace platform

#define CALCOMB_RETURN_ADDRESS(site) ((site).address())
#define CALCOMB_CALL_ADDRESS(site) ((site).address())

#else

#define CALCOMB_CALL_SITE ::platform::CallSite()

namespace platform {

class CallSite {};

}  // namespace platform

#define CALCOMB_RETURN_ADDRESS(site) (static_cast<void>(site), __builtin_return_address(0))
#define CALCOMB_CALL_ADDRESS(site) \
  (static_cast<void>(site), static_cast<const char*>(__builtin_return_address(0)) - 1)

#endif
