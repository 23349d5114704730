/* The smallest Windows program: what one start of a 32-bit (or 64-bit) process costs. */
#include <stdio.h>
#include <windows.h>

int main(void) {
  printf("started: %d-bit, Windows version %lu.%lu\n", (int)sizeof(void *) * 8,
         (unsigned long)LOBYTE(LOWORD(GetVersion())), (unsigned long)HIBYTE(LOWORD(GetVersion())));
  return 0;
}
