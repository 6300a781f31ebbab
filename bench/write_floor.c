/* The floor of a session's cost on a host: standard input written back one
   write per line, as the calculator writes its transcript. Fed the
   calculator's transcript, it makes the same writes with no work. Built
   natively and for wasm32-wasi (run by write_floor.mjs under Node).
   It reads as it goes, in 64 KiB reads, rather than all first: Node 20's
   WASI crashed here on some 800,000 writes in a row with no read between. */
#include <string.h>
#include <unistd.h>

int main(void) {
  static char text[1 << 16];
  size_t size = 0;
  for (;;) {
    ssize_t got = read(0, text + size, sizeof text - size);
    if (got < 0) return 1;
    size += (size_t)got;
    size_t start = 0;
    for (;;) {
      const char* newline = memchr(text + start, '\n', size - start);
      /* At the end of the input, an unfinished last line too. */
      size_t end = newline != NULL ? (size_t)(newline - text) + 1 : got == 0 ? size : start;
      if (end == start) break;
      while (start < end) {
        ssize_t put = write(1, text + start, end - start);
        if (put <= 0) return 1;
        start += (size_t)put;
      }
    }
    memmove(text, text + start, size - start);
    size -= start;
    if (got == 0) return 0;
    if (size == sizeof text) return 1; /* a line longer than the buffer: not a transcript */
  }
}
