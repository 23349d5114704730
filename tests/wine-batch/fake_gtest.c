/* A stand-in for a GoogleTest executable, for the tests of scripts/wine-batch.sh: it prints what
 * GoogleTest prints for the cases its script names and does inside each case what the script
 * says, the faults a real test can have included. Built natively and for Windows (run under
 * Wine), from this one source.
 *
 * The script is the environment variable ZEV_FAKE_GTEST: words "NAME=WHAT" in run order, and
 * "@end=WHAT" for what happens after the closing line. Inside a case WHAT is one of
 *   ok, fail, skip    its result line ("fail" on a parameterised name: ", where GetParam() = 4")
 *   partial           output that does not end its line, then the OK line
 *   failbatch         fails when other cases run in the same process, passes alone
 *   crashbatch        crashes when other cases run in the same process, passes alone
 *   crash, exit0      crashes / calls exit(0) without a result line
 *   debuggerbatch     with other cases, a crash whose report outlasts the runner's quiet
 *                     time (see @end=debugger); passes alone
 *   hang              starts a child process outside its own process tree, then waits forever
 * and after the closing line: exit (GoogleTest's own exit code, the default), crash, exit3,
 * linger (never ends), winecrash (Wine's line of an unhandled exception, then exit 0), debugger (a crash whose report takes long: natively a process named
 * winedbg in its group, as Wine's debugger is, and no end).
 * --gtest_filter=A:B runs the named cases only (exact names); other arguments are ignored. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#define MAX_CASES 32

struct Case {
  char name[128];
  char what[32];
};

static void Line(const char* text) {
  fputs(text, stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

/* An access violation as the system reports one (a write through a null pointer is not one on
 * every machine: some map page zero). */
static void Crash(void) {
  fflush(stdout);
#ifdef _WIN32
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, NULL);
#else
  raise(SIGSEGV);
#endif
  abort();
}

static void WaitForever(void) {
  for (;;) {
#ifdef _WIN32
    Sleep(INFINITE);
#else
    pause();
#endif
  }
}

/* A child that outlives its parent's knowledge of it: under Wine every process started by a
 * Windows program is detached from the starting Unix process; natively a double fork does the
 * same. Either way it stays in the starting process's group. */
static void StartChild(void) {
#ifdef _WIN32
  wchar_t self[MAX_PATH];
  wchar_t line[MAX_PATH + 16];
  STARTUPINFOW si;
  PROCESS_INFORMATION pi;
  GetModuleFileNameW(NULL, self, MAX_PATH);
  swprintf(line, MAX_PATH + 16, L"\"%ls\" child", self);
  SetEnvironmentVariableW(L"ZEV_FAKE_GTEST", L"@child");
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  if (CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
#else
  pid_t first = fork();
  if (first == 0) {
    if (fork() == 0) WaitForever();
    _exit(0);
  }
#endif
}

static int Selected(const char* filter, const char* name) {
  size_t n = strlen(name);
  const char* at = filter;
  if (!filter) return 1;
  while (*at) {
    const char* end = strchr(at, ':');
    size_t len = end ? (size_t)(end - at) : strlen(at);
    if (len == n && strncmp(at, name, n) == 0) return 1;
    if (!end) break;
    at = end + 1;
  }
  return 0;
}

/* A crash whose report takes long: under Wine a real crash; natively a process named winedbg
 * in the group, as Wine's debugger is, and no end. */
static void SlowCrash(void) {
#ifdef _WIN32
  Crash();
#else
  if (fork() == 0) {
    execl("/bin/sleep", "winedbg", "600", (char*)NULL);
    _exit(127);
  }
  WaitForever();
#endif
}

int main(int argc, char** argv) {
  struct Case cases[MAX_CASES];
  int count = 0, run = 0, failed = 0, i;
  char end[32] = "exit";
  char buf[512];
  const char* filter = NULL;
  const char* script = getenv("ZEV_FAKE_GTEST");
  char copy[4096];
  char* word;

  if (!script) {
    fprintf(stderr, "fake_gtest: ZEV_FAKE_GTEST names the cases\n");
    return 2;
  }
  if (strcmp(script, "@child") == 0) WaitForever();
  for (i = 1; i < argc; ++i)
    if (strncmp(argv[i], "--gtest_filter=", 15) == 0) filter = argv[i] + 15;
  snprintf(copy, sizeof copy, "%s", script);
  for (word = strtok(copy, " "); word; word = strtok(NULL, " ")) {
    char* eq = strchr(word, '=');
    if (!eq) continue;
    *eq = '\0';
    if (strcmp(word, "@end") == 0) {
      snprintf(end, sizeof end, "%.31s", eq + 1);
    } else if (count < MAX_CASES && Selected(filter, word)) {
      snprintf(cases[count].name, sizeof cases[count].name, "%.127s", word);
      snprintf(cases[count].what, sizeof cases[count].what, "%.31s", eq + 1);
      ++count;
    }
  }

  Line("Running main() from a stand-in");
  snprintf(buf, sizeof buf, "[==========] Running %d tests from 1 test suite.", count);
  Line(buf);
  Line("[----------] Global test environment set-up.");
  for (i = 0; i < count; ++i) {
    const char* name = cases[i].name;
    const char* what = cases[i].what;
    const int alone = count == 1;
    snprintf(buf, sizeof buf, "[ RUN      ] %.127s", name);
    Line(buf);
    if (strcmp(what, "crash") == 0 || (strcmp(what, "crashbatch") == 0 && !alone)) Crash();
    if (strcmp(what, "exit0") == 0) exit(0);
    if (strcmp(what, "debuggerbatch") == 0 && !alone) SlowCrash();
    if (strcmp(what, "hang") == 0) {
      StartChild();
      WaitForever();
    }
    if (strcmp(what, "partial") == 0) {
      fputs("a line left open", stdout);
      fflush(stdout);
    }
    if (strcmp(what, "fail") == 0 || (strcmp(what, "failbatch") == 0 && !alone)) {
      Line("fake_gtest.c:1: Failure");
      Line("Expected equality of these values: the stand-in was told to fail");
      if (strchr(name, '/'))
        snprintf(buf, sizeof buf, "[  FAILED  ] %.127s, where GetParam() = 4 (0 ms)", name);
      else
        snprintf(buf, sizeof buf, "[  FAILED  ] %.127s (0 ms)", name);
      Line(buf);
      ++failed;
    } else if (strcmp(what, "skip") == 0) {
      Line("fake_gtest.c:1: Skipped");
      snprintf(buf, sizeof buf, "[  SKIPPED ] %.127s (0 ms)", name);
      Line(buf);
    } else {
      snprintf(buf, sizeof buf, "[       OK ] %.127s (0 ms)", name);
      Line(buf);
    }
    ++run;
  }
  Line("[----------] Global test environment tear-down");
  snprintf(buf, sizeof buf, "[==========] %d tests from 1 test suite ran. (0 ms total)", run);
  Line(buf);
  snprintf(buf, sizeof buf, "[  PASSED  ] %d tests.", run - failed);
  Line(buf);
  if (failed) {
    snprintf(buf, sizeof buf, "[  FAILED  ] %d tests, listed below:", failed);
    Line(buf);
    for (i = 0; i < count; ++i)
      if (strcmp(cases[i].what, "fail") == 0 || (strcmp(cases[i].what, "failbatch") == 0 && count > 1)) {
        if (strchr(cases[i].name, '/'))
          snprintf(buf, sizeof buf, "[  FAILED  ] %.127s, where GetParam() = 4", cases[i].name);
        else
          snprintf(buf, sizeof buf, "[  FAILED  ] %.127s", cases[i].name);
        Line(buf);
      }
  }
  if (strcmp(end, "crash") == 0) Crash();
  if (strcmp(end, "exit3") == 0) return 3;
  if (strcmp(end, "linger") == 0) WaitForever();
  if (strcmp(end, "debugger") == 0) SlowCrash();
  if (strcmp(end, "winecrash") == 0) {
    /* What Wine prints for an unhandled exception, and the 0 its debugger may leave. */
    fputs("wine: Unhandled page fault on read access to 0000000000000000 at address 0000000140001000 "
          "(thread 0104), starting debugger...\r\n", stderr);
    return 0;
  }
  return failed ? 1 : 0;
}
