// Linux's error numbers, and their grouping for the I/O result: the Linux
// layer's, and the WASI layer's, which gives every WASI error as Linux
// numbers it so that the program reports the same codes under both.
#pragma once

#include <cstdint>

#include "platform/os.h"

namespace platform::linux_errors {

inline constexpr ErrorCode kPerm = 1;
inline constexpr ErrorCode kIntr = 4;
inline constexpr ErrorCode kIo = 5;
inline constexpr ErrorCode kNxio = 6;
inline constexpr ErrorCode kBadf = 9;
inline constexpr ErrorCode kAgain = 11;  // and EWOULDBLOCK
inline constexpr ErrorCode kAcces = 13;
inline constexpr ErrorCode kBusy = 16;
inline constexpr ErrorCode kExist = 17;
inline constexpr ErrorCode kNodev = 19;
inline constexpr ErrorCode kIsdir = 21;
inline constexpr ErrorCode kInval = 22;
inline constexpr ErrorCode kNospc = 28;
inline constexpr ErrorCode kSpipe = 29;
inline constexpr ErrorCode kRofs = 30;
inline constexpr ErrorCode kPipe = 32;
inline constexpr ErrorCode kNotempty = 39;
inline constexpr ErrorCode kNomedium = 123;

// errno to the device-error numbers 19..31 (the I/O result adds 131):
//   EROFS             -> 19  write-protected medium       (150)
//   ENXIO, ENODEV     -> 20  unknown unit                 (151)
//   ENOMEDIUM         -> 21  device not ready             (152); "would block"
//                             never gets here: readBytes and writeBytes wait
//   EINVAL            -> 22  object unsuitable for it     (153)
//   ESPIPE            -> 25  seek error                   (156)
//   ENOSPC            -> 29  write fault                  (160)
//   EIO               -> 31  general failure              (162)
constexpr std::uint32_t deviceErrorNumber(ErrorCode error) {
  switch (error) {
    case kRofs: return 19;
    case kNxio:
    case kNodev: return 20;
    case kNomedium: return 21;
    case kInval: return 22;
    case kSpipe: return 25;
    case kNospc: return 29;
    case kIo: return 31;
    default: return 0;
  }
}

// "Access denied" (5): EACCES, EPERM, EBUSY, EEXIST, ENOTEMPTY and EISDIR
// (standard input redirected from a directory). Every other errno passes
// through as it is: a closed descriptor (EBADF) gives 9.
constexpr bool isAccessError(ErrorCode error) {
  switch (error) {
    case kAcces:
    case kPerm:
    case kBusy:
    case kExist:
    case kNotempty:
    case kIsdir: return true;
    default: return false;
  }
}

}  // namespace platform::linux_errors
