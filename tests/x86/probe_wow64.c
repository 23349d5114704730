/* Tells whether this kernel lets a 64-bit process run 32-bit code, which Wine's WoW64 mode
   needs: far-returns into the 32-bit user code segment (0x23) and back to 0x33. A control run
   does the same jump into the 64-bit segment, so a fault of the 0x23 run is the segment's. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

static void on_fault(int sig) {
  char msg[96];
  int n = snprintf(msg, sizeof msg, "fault (signal %d): no 32-bit code segment on this kernel\n", sig);
  (void)!write(1, msg, (size_t)n);
  _exit(1);
}

int main(int argc, char **argv) {
  uint64_t cs = (argc > 1 && strcmp(argv[1], "control") == 0) ? 0x33 : 0x23;
  signal(SIGSEGV, on_fault);
  signal(SIGBUS, on_fault);
  signal(SIGILL, on_fault);
  /* Code and stack below 4 GiB, where 32-bit code can reach them. */
  uint8_t *code = mmap((void *)0x10000000, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  uint8_t *stack = mmap((void *)0x20000000, 65536, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (code == MAP_FAILED || stack == MAP_FAILED) { perror("mmap"); return 2; }
  /* mov eax, 0x1234; inc eax (ff c0, the same in both modes); lret (pops 32-bit eip and cs) */
  static const uint8_t stub[] = {0xb8, 0x34, 0x12, 0x00, 0x00, 0xff, 0xc0, 0xcb};
  memcpy(code, stub, sizeof stub);
  uint32_t result = 0;
  uint64_t low_sp = (uint64_t)(stack + 65536 - 64);
  __asm__ volatile(
      "mov %%rsp, %%r12\n\t"
      "mov %[lsp], %%rsp\n\t"
      "lea 1f(%%rip), %%rax\n\t"
      "subq $8, %%rsp\n\t"
      "movl %%eax, 0(%%rsp)\n\t"  /* where the stub returns to (this binary is below 4 GiB) */
      "movl $0x33, 4(%%rsp)\n\t"
      "pushq %[cs]\n\t"
      "pushq %[code]\n\t"
      "lretq\n\t"
      "1:\n\t"
      "mov %%r12, %%rsp\n\t"
      "mov %%eax, %[res]\n\t"
      : [res] "=m"(result)
      : [lsp] "r"(low_sp), [code] "r"((uint64_t)code), [cs] "r"(cs)
      : "rax", "r12", "memory");
  printf("segment 0x%llx ran the stub: eax=0x%x\n", (unsigned long long)cs, result);
  return result == 0x1235 ? 0 : 1;
}
