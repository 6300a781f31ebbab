// The OS layer over Linux system calls.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/os_shared.h"

namespace platform {

namespace {

int descriptor(Handle handle) { return static_cast<int>(handle); }

bool result(ssize_t done, std::uint32_t* count, ErrorCode* error) {
  if (done < 0) {
    *count = 0;
    *error = static_cast<ErrorCode>(errno);
    return false;
  }
  *count = static_cast<std::uint32_t>(done);
  return true;
}

}  // namespace

namespace system {

bool read(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* count, ErrorCode* error) {
  return result(::read(descriptor(handle), buffer, size), count, error);
}

bool write(Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* count, ErrorCode* error) {
  return result(::write(descriptor(handle), buffer, size), count, error);
}

void wait(Handle handle, bool forWriting) {
  pollfd ready{descriptor(handle), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  // Any answer will do, an error or hang-up included: the call that follows
  // reports what is wrong.
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

Retry retryAfter(ErrorCode error) {
  if (error == EINTR) return Retry::now;
  if (error == EAGAIN) return Retry::whenReady;  // EWOULDBLOCK too: the same number here
  return Retry::never;
}

void exit(std::uint32_t exitCode) { ::_exit(static_cast<int>(exitCode)); }

ImageRange findImage() {
  // The first object dl_iterate_phdr reports is the executable itself.
  ImageRange image{0, 0, 0};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) -> int {
        auto* found = static_cast<ImageRange*>(data);
        found->base = info->dlpi_addr;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          std::uintptr_t top = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
          if (top > found->end) found->end = top;
        }
        return 1;
      },
      &image);
  return image;
}

}  // namespace system

Handle standardHandle(StandardStream which) {
  return which == StandardStream::input ? STDIN_FILENO : STDOUT_FILENO;
}

bool isBrokenPipe(ErrorCode error) { return error == EPIPE; }

// errno to the device-error numbers 19..31 (the I/O result adds 131):
//   EROFS             -> 19  write-protected medium       (150)
//   ENXIO, ENODEV     -> 20  unknown unit                 (151)
//   ENOMEDIUM         -> 21  device not ready             (152); "would block"
//                             never gets here: readBytes and writeBytes wait
//   EINVAL            -> 22  object unsuitable for it     (153)
//   ESPIPE            -> 25  seek error                   (156)
//   ENOSPC            -> 29  write fault                  (160)
//   EIO               -> 31  general failure              (162)
// and to "access denied" (5): EACCES, EPERM, EBUSY, EEXIST, ENOTEMPTY and
// EISDIR (standard input redirected from a directory). Every other errno
// passes through as it is: a closed descriptor (EBADF) gives 9.
std::uint32_t deviceErrorNumber(ErrorCode error) {
  switch (error) {
    case EROFS: return 19;
    case ENXIO:
    case ENODEV: return 20;
    case ENOMEDIUM: return 21;
    case EINVAL: return 22;
    case ESPIPE: return 25;
    case ENOSPC: return 29;
    case EIO: return 31;
    default: return 0;
  }
}

bool isAccessError(ErrorCode error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EBUSY:
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR: return true;
    default: return false;
  }
}

bool isCharacterDevice(Handle handle) {
  struct stat info;
  return ::fstat(descriptor(handle), &info) == 0 && S_ISCHR(info.st_mode);
}

bool readMemory(const void* address, void* buffer, std::size_t size) {
  // The kernel copies for us and answers EFAULT for unmapped pages instead of
  // raising a signal, which is what makes the frame walk and the prefetch test
  // safe on any pointer.
  iovec local{buffer, size};
  iovec remote{const_cast<void*>(address), size};
  ssize_t copied = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
  if (copied >= 0 || (errno != ENOSYS && errno != EPERM)) return copied == static_cast<ssize_t>(size);
  // Where that call is missing (an emulator) or forbidden, a write of the
  // bytes into a pipe of our own is checked by the kernel just the same.
  static int probe[2] = {-1, -1};
  if (probe[0] < 0 && ::pipe2(probe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  if (::write(probe[1], address, size) != static_cast<ssize_t>(size)) return false;
  return ::read(probe[0], buffer, size) == static_cast<ssize_t>(size);
}

void ignoreBrokenPipeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace platform
