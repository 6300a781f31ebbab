/* The floor of a session's cost on a host: all of standard input read, then
   written back one write per line, as the calculator writes its transcript.
   Fed the calculator's transcript, it makes the same writes with no work.
   Built natively and for wasm32-wasi (run by write_floor.mjs under Node). */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(void) {
  size_t size = 0, capacity = 1 << 20;
  char* text = malloc(capacity);
  ssize_t got = 0;
  while (text != NULL && (got = read(0, text + size, capacity - size)) > 0) {
    size += (size_t)got;
    if (size == capacity) text = realloc(text, capacity *= 2);
  }
  if (text == NULL || got < 0) return 1;
  for (size_t start = 0; start < size;) {
    const char* newline = memchr(text + start, '\n', size - start);
    size_t end = newline != NULL ? (size_t)(newline - text) + 1 : size;
    for (; start < end;) {
      ssize_t put = write(1, text + start, end - start);
      if (put <= 0) return 1;
      start += (size_t)put;
    }
  }
  return 0;
}
