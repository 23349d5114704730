// A named mutex that tells a program whether another instance already runs, one call per
// Windows call: CreateMutexW (not initially owned), ReleaseMutex, CloseHandle.
// Windows: the mutex lives in the login session's namespace. POSIX: an advisory lock on a
// file named after the mutex in the user's runtime folder, held while the handle is open.
#pragma once
#include <cstdint>
#include <string_view>

namespace zev::platform {

class NamedMutex {
 public:
  using Handle = uintptr_t;  // 0: none

  virtual ~NamedMutex() = default;
  // A handle to the mutex `name` (0 when it cannot be made); `already_existed` tells whether
  // another holder had it first (GetLastError() == ERROR_ALREADY_EXISTS).
  virtual Handle CreateMutex(std::u16string_view name, bool* already_existed) = 0;
  virtual bool ReleaseMutex(Handle handle) = 0;
  virtual void CloseHandle(Handle handle) = 0;
};

NamedMutex& NativeNamedMutex();

}  // namespace zev::platform
