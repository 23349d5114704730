// The library's exports (POSIX shared object). The module instance is the library's own
// resource image (see ProcessInstance).
#include "com.h"

#define ZEV_EXPORT extern "C" __attribute__((visibility("default")))

ZEV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  return zev::oemui::GetClassObject(zev::oemui::ProcessModule(), clsid, riid, ppv);
}

ZEV_EXPORT HRESULT DllCanUnloadNow() {
  return zev::oemui::CanUnloadNow(zev::oemui::ProcessModule());
}
