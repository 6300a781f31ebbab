// The OS layer over WASI (preview 1), as Node's WASI and the web page's own
// host provide it. WASI numbers its errors its own way; they are given as
// Linux numbers them, so that a failed read reports what the Linux program
// reports.
#include <wasi/api.h>

#include <cstring>

#include "platform/linux_errors.h"
#include "platform/os.h"
#include "platform/os_shared.h"

namespace platform {

namespace {

namespace le = linux_errors;

// Each WASI error as Linux numbers it; WASI's "not capable" has no Linux
// twin and stands as EPERM.
struct Translation {
  __wasi_errno_t wasi;
  ErrorCode asLinux;
};
constexpr Translation kTranslations[] = {
    {__WASI_ERRNO_2BIG, 7},
    {__WASI_ERRNO_ACCES, 13},
    {__WASI_ERRNO_ADDRINUSE, 98},
    {__WASI_ERRNO_ADDRNOTAVAIL, 99},
    {__WASI_ERRNO_AFNOSUPPORT, 97},
    {__WASI_ERRNO_AGAIN, 11},
    {__WASI_ERRNO_ALREADY, 114},
    {__WASI_ERRNO_BADF, 9},
    {__WASI_ERRNO_BADMSG, 74},
    {__WASI_ERRNO_BUSY, 16},
    {__WASI_ERRNO_CANCELED, 125},
    {__WASI_ERRNO_CHILD, 10},
    {__WASI_ERRNO_CONNABORTED, 103},
    {__WASI_ERRNO_CONNREFUSED, 111},
    {__WASI_ERRNO_CONNRESET, 104},
    {__WASI_ERRNO_DEADLK, 35},
    {__WASI_ERRNO_DESTADDRREQ, 89},
    {__WASI_ERRNO_DOM, 33},
    {__WASI_ERRNO_DQUOT, 122},
    {__WASI_ERRNO_EXIST, 17},
    {__WASI_ERRNO_FAULT, 14},
    {__WASI_ERRNO_FBIG, 27},
    {__WASI_ERRNO_HOSTUNREACH, 113},
    {__WASI_ERRNO_IDRM, 43},
    {__WASI_ERRNO_ILSEQ, 84},
    {__WASI_ERRNO_INPROGRESS, 115},
    {__WASI_ERRNO_INTR, 4},
    {__WASI_ERRNO_INVAL, 22},
    {__WASI_ERRNO_IO, 5},
    {__WASI_ERRNO_ISCONN, 106},
    {__WASI_ERRNO_ISDIR, 21},
    {__WASI_ERRNO_LOOP, 40},
    {__WASI_ERRNO_MFILE, 24},
    {__WASI_ERRNO_MLINK, 31},
    {__WASI_ERRNO_MSGSIZE, 90},
    {__WASI_ERRNO_MULTIHOP, 72},
    {__WASI_ERRNO_NAMETOOLONG, 36},
    {__WASI_ERRNO_NETDOWN, 100},
    {__WASI_ERRNO_NETRESET, 102},
    {__WASI_ERRNO_NETUNREACH, 101},
    {__WASI_ERRNO_NFILE, 23},
    {__WASI_ERRNO_NOBUFS, 105},
    {__WASI_ERRNO_NODEV, 19},
    {__WASI_ERRNO_NOENT, 2},
    {__WASI_ERRNO_NOEXEC, 8},
    {__WASI_ERRNO_NOLCK, 37},
    {__WASI_ERRNO_NOLINK, 67},
    {__WASI_ERRNO_NOMEM, 12},
    {__WASI_ERRNO_NOMSG, 42},
    {__WASI_ERRNO_NOPROTOOPT, 92},
    {__WASI_ERRNO_NOSPC, 28},
    {__WASI_ERRNO_NOSYS, 38},
    {__WASI_ERRNO_NOTCONN, 107},
    {__WASI_ERRNO_NOTDIR, 20},
    {__WASI_ERRNO_NOTEMPTY, 39},
    {__WASI_ERRNO_NOTRECOVERABLE, 131},
    {__WASI_ERRNO_NOTSOCK, 88},
    {__WASI_ERRNO_NOTSUP, 95},
    {__WASI_ERRNO_NOTTY, 25},
    {__WASI_ERRNO_NXIO, 6},
    {__WASI_ERRNO_OVERFLOW, 75},
    {__WASI_ERRNO_OWNERDEAD, 130},
    {__WASI_ERRNO_PERM, 1},
    {__WASI_ERRNO_PIPE, 32},
    {__WASI_ERRNO_PROTO, 71},
    {__WASI_ERRNO_PROTONOSUPPORT, 93},
    {__WASI_ERRNO_PROTOTYPE, 91},
    {__WASI_ERRNO_RANGE, 34},
    {__WASI_ERRNO_ROFS, 30},
    {__WASI_ERRNO_SPIPE, 29},
    {__WASI_ERRNO_SRCH, 3},
    {__WASI_ERRNO_STALE, 116},
    {__WASI_ERRNO_TIMEDOUT, 110},
    {__WASI_ERRNO_TXTBSY, 26},
    {__WASI_ERRNO_XDEV, 18},
    {__WASI_ERRNO_NOTCAPABLE, 1},
};

ErrorCode linuxNumber(__wasi_errno_t error) {
  for (const Translation& translation : kTranslations) {
    if (translation.wasi == error) return translation.asLinux;
  }
  return le::kIo;  // a failure with no known number
}

// The ones the grouping and the retries name, checked against Linux's.
static_assert(kTranslations[__WASI_ERRNO_ROFS - 1].asLinux == le::kRofs &&
              kTranslations[__WASI_ERRNO_PIPE - 1].asLinux == le::kPipe &&
              kTranslations[__WASI_ERRNO_AGAIN - 1].asLinux == le::kAgain &&
              kTranslations[__WASI_ERRNO_INTR - 1].asLinux == le::kIntr &&
              kTranslations[__WASI_ERRNO_ISDIR - 1].asLinux == le::kIsdir &&
              kTranslations[__WASI_ERRNO_BADF - 1].asLinux == le::kBadf);

__wasi_fd_t descriptor(Handle handle) { return static_cast<__wasi_fd_t>(handle); }

}  // namespace

namespace system {

bool read(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* count, ErrorCode* error) {
  __wasi_iovec_t vector{static_cast<std::uint8_t*>(buffer), size};
  __wasi_size_t done = 0;
  __wasi_errno_t failure = __wasi_fd_read(descriptor(handle), &vector, 1, &done);
  *count = failure == 0 ? done : 0;
  if (failure != 0) *error = linuxNumber(failure);
  return failure == 0;
}

bool write(Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* count, ErrorCode* error) {
  __wasi_ciovec_t vector{static_cast<const std::uint8_t*>(buffer), size};
  __wasi_size_t done = 0;
  __wasi_errno_t failure = __wasi_fd_write(descriptor(handle), &vector, 1, &done);
  *count = failure == 0 ? done : 0;
  if (failure != 0) *error = linuxNumber(failure);
  return failure == 0;
}

// Waits for the handle to be ready; an answer of any kind will do, the call
// that follows reports what is wrong.
void wait(Handle handle, bool forWriting) {
  __wasi_subscription_t subscription{};
  subscription.u.tag = forWriting ? __WASI_EVENTTYPE_FD_WRITE : __WASI_EVENTTYPE_FD_READ;
  subscription.u.u.fd_read.file_descriptor = descriptor(handle);
  __wasi_event_t event;
  __wasi_size_t events = 0;
  static_cast<void>(__wasi_poll_oneoff(&subscription, &event, 1, &events));
}

Retry retryAfter(ErrorCode error) {
  if (error == le::kIntr) return Retry::now;
  if (error == le::kAgain) return Retry::whenReady;
  return Retry::never;
}

void exit(std::uint32_t exitCode) { __wasi_proc_exit(exitCode); }

// Code addresses are the module's own byte offsets already (see call_site.h).
ImageRange findImage() { return {0, 0, 0}; }

}  // namespace system

Handle standardHandle(StandardStream which) { return which == StandardStream::input ? 0 : 1; }

bool isBrokenPipe(ErrorCode error) { return error == le::kPipe; }

std::uint32_t deviceErrorNumber(ErrorCode error) { return le::deviceErrorNumber(error); }

bool isAccessError(ErrorCode error) { return le::isAccessError(error); }

bool isCharacterDevice(Handle handle) {
  __wasi_fdstat_t status;
  return __wasi_fd_fdstat_get(descriptor(handle), &status) == 0 &&
         status.fs_filetype == __WASI_FILETYPE_CHARACTER_DEVICE;
}

// Linear memory cannot fault inside its bounds; beyond them every access
// would trap, so those are refused.
bool readMemory(const void* address, void* buffer, std::size_t size) {
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t end = __builtin_wasm_memory_size(0) * std::uintptr_t{65536};
  if (start > end || size > end - start) return false;
  std::memcpy(buffer, address, size);
  return true;
}

// No signals: a write to a pipe whose reader has gone fails with an error.
void ignoreBrokenPipeSignal() {}

}  // namespace platform
