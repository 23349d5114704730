// The library's exports and entry point (POSIX shared object).
#include <dlfcn.h>

#include "com.h"

#define ZEV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The shared object's load address stands for the module instance.
__attribute__((constructor)) void RecordInstance() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&RecordInstance), &info) && info.dli_fbase)
    zev::oemui::SetProcessInstance(info.dli_fbase);
}
}  // namespace

ZEV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  return zev::oemui::GetClassObject(zev::oemui::ProcessModule(), clsid, riid, ppv);
}

ZEV_EXPORT HRESULT DllCanUnloadNow() {
  return zev::oemui::CanUnloadNow(zev::oemui::ProcessModule());
}
