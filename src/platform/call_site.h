// Where a routine was called from, as the error report gives it: a code
// address in the caller. A routine that uses these must not be inlined.
//
// CALCOMB_RETURN_ADDRESS(): where the caller goes on after the call.
// CALCOMB_CALL_ADDRESS(): an address inside the call instruction itself.
//
// WebAssembly keeps return addresses out of the program's reach. There the
// host answers instead, with the byte offset in the module of the call into
// the routine, as the engines' own stack traces give it: the same on every
// run of the same module, and what tools/wasm-address turns into a name.
#pragma once

#include <cstdint>

#if defined(__wasm__)

namespace platform::wasi {
// The offset of the call that entered the routine calling this: the
// second WebAssembly frame of the host's stack.
__attribute__((import_module("calcomb"), import_name("call_site"))) std::uint32_t callSite();
}  // namespace platform::wasi

#define CALCOMB_RETURN_ADDRESS() \
  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(::platform::wasi::callSite()))
#define CALCOMB_CALL_ADDRESS() CALCOMB_RETURN_ADDRESS()

#else

#define CALCOMB_RETURN_ADDRESS() __builtin_return_address(0)
#define CALCOMB_CALL_ADDRESS() (static_cast<const char*>(__builtin_return_address(0)) - 1)

#endif
