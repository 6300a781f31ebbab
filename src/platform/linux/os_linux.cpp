// The OS layer over Linux system calls.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/linux_errors.h"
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

// The grouping is Linux's (linux_errors.h); these are the same numbers.
static_assert(linux_errors::kRofs == EROFS && linux_errors::kNxio == ENXIO && linux_errors::kNodev == ENODEV &&
              linux_errors::kNomedium == ENOMEDIUM && linux_errors::kInval == EINVAL &&
              linux_errors::kSpipe == ESPIPE && linux_errors::kNospc == ENOSPC && linux_errors::kIo == EIO);
static_assert(linux_errors::kAcces == EACCES && linux_errors::kPerm == EPERM && linux_errors::kBusy == EBUSY &&
              linux_errors::kExist == EEXIST && linux_errors::kNotempty == ENOTEMPTY &&
              linux_errors::kIsdir == EISDIR && linux_errors::kPipe == EPIPE && linux_errors::kIntr == EINTR &&
              linux_errors::kAgain == EAGAIN && linux_errors::kBadf == EBADF);

std::uint32_t deviceErrorNumber(ErrorCode error) { return linux_errors::deviceErrorNumber(error); }

bool isAccessError(ErrorCode error) { return linux_errors::isAccessError(error); }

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
