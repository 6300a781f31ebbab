#include "platform/os.h"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <link.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

const std::uint32_t ERROR_BROKEN_PIPE = EPIPE;

namespace {

std::uint32_t lastError = 0;
std::uintptr_t imageBase = 0;
std::uintptr_t imageEnd = 0;

int descriptor(Handle handle) { return static_cast<int>(handle); }

bool result(ssize_t done, std::uint32_t* count, std::uint32_t* error) {
  if (done < 0) {
    *count = 0;
    *error = static_cast<std::uint32_t>(errno);
    return false;
  }
  *count = static_cast<std::uint32_t>(done);
  return true;
}

bool sysRead(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* count, std::uint32_t* error) {
  return result(::read(descriptor(handle), buffer, size), count, error);
}

bool sysWrite(Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* count,
              std::uint32_t* error) {
  return result(::write(descriptor(handle), buffer, size), count, error);
}

void sysWait(Handle handle, bool forWriting) {
  pollfd ready{descriptor(handle), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  // Any answer will do, an error or hang-up included: the call that follows
  // reports what is wrong.
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

IoFunctions io{sysRead, sysWrite, sysWait};
ExitFn exitHook = nullptr;

// One transfer as on a blocking descriptor: interruptions are retried and
// "would block" waits for readiness; the count or the error is returned.
template <typename Call>
bool transfer(Handle handle, bool forWriting, Call call, std::uint32_t* done) {
  for (;;) {
    std::uint32_t error = 0;
    if (call(done, &error)) return true;
    if (error == EINTR) continue;
    if (error == EAGAIN) {  // EWOULDBLOCK too: the same number here
      io.wait(handle, forWriting);
      continue;
    }
    lastError = error;
    *done = 0;
    return false;
  }
}



}  // namespace

Handle GetStdHandle(std::uint32_t which) {
  return which == STD_INPUT_HANDLE ? STDIN_FILENO : STDOUT_FILENO;
}

bool ReadFile(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  return transfer(
      handle, false,
      [&](std::uint32_t* count, std::uint32_t* error) { return io.read(handle, buffer, size, count, error); },
      bytesRead);
}

bool WriteFile(Handle handle, const void* buffer, std::uint32_t size,
               std::uint32_t* bytesWritten) {
  return transfer(
      handle, true,
      [&](std::uint32_t* count, std::uint32_t* error) { return io.write(handle, buffer, size, count, error); },
      bytesWritten);
}

std::uint32_t GetLastError() { return lastError; }

// errno to the device-error numbers 19..31 (the I/O result adds 131):
//   EROFS             -> 19  write-protected medium       (150)
//   ENXIO, ENODEV     -> 20  unknown unit                 (151)
//   ENOMEDIUM         -> 21  device not ready             (152); "would block"
//                             never gets here: ReadFile and WriteFile wait
//   EINVAL            -> 22  object unsuitable for it     (153)
//   ESPIPE            -> 25  seek error                   (156)
//   ENOSPC            -> 29  write fault                  (160)
//   EIO               -> 31  general failure              (162)
// and to "access denied" (5): EACCES, EPERM, EBUSY, EEXIST, ENOTEMPTY and
// EISDIR (standard input redirected from a directory). Every other errno
// passes through as it is: a closed descriptor (EBADF) gives 9.
std::uint32_t deviceErrorCode(std::uint32_t error) {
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

bool isAccessError(std::uint32_t error) {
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

std::uint32_t GetFileType(Handle handle) {
  struct stat info;
  if (::fstat(handle, &info) == 0 && S_ISCHR(info.st_mode)) return FILE_TYPE_CHAR;
  return FILE_TYPE_OTHER;
}

void ExitProcess(std::uint32_t exitCode) {
  if (exitHook != nullptr) exitHook(exitCode);
  ::_exit(static_cast<int>(exitCode));
}

bool ReadProcessMemory(const void* address, void* buffer, std::size_t size) {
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

void recordImageBase() {
  // The first object dl_iterate_phdr reports is the executable itself.
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) -> int {
        imageBase = info->dlpi_addr;
        std::uintptr_t end = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          std::uintptr_t top = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
          if (top > end) end = top;
        }
        imageEnd = end;
        return 1;
      },
      nullptr);
}

std::uint32_t imageOffset(const void* codeAddress) {
  auto address = reinterpret_cast<std::uintptr_t>(codeAddress);
  if (address >= imageBase && address < imageEnd) address -= imageBase;
  return static_cast<std::uint32_t>(address);
}

IoFunctions replaceIoForTesting(IoFunctions replacement) {
  IoFunctions previous = io;
  io = replacement;
  return previous;
}

ExitFn replaceExitForTesting(ExitFn replacement) {
  ExitFn previous = exitHook;
  exitHook = replacement;
  return previous;
}

}  // namespace platform
