/*
 * Implements NamedMutex with the Win32 named-mutex calls, passing each HANDLE across the interface
 * as an opaque Handle; NativeNamedMutex hands every caller one static instance.
 */
#include <windows.h>

#include <string>

#include "zev/platform/named_mutex.h"

namespace zev::platform {
namespace {

class Win32NamedMutex final : public NamedMutex {
 public:
  Handle CreateMutex(std::u16string_view name, bool* already_existed) override {
    const std::u16string n(name);
    // GetLastError is read right after CreateMutexW because an existing mutex still comes back as
    // a valid handle, and ERROR_ALREADY_EXISTS is the only sign of it.
    HANDLE h = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(n.c_str()));
    *already_existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    return reinterpret_cast<Handle>(h);
  }
  bool ReleaseMutex(Handle handle) override {
    return ::ReleaseMutex(reinterpret_cast<HANDLE>(handle)) != 0;
  }
  void CloseHandle(Handle handle) override { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }
};

}  // namespace

NamedMutex& NativeNamedMutex() {
  static Win32NamedMutex instance;
  return instance;
}

}  // namespace zev::platform
