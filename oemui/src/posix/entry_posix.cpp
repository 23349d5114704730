// The library's exports (POSIX shared object). The module instance is the library's own
// resource image (see ProcessInstance).
#include "com.h"

#define ZEV_EXPORT extern "C" __attribute__((visibility("default")))

ZEV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  // The module is made on first use; nothing thrown while making it may leave the export.
  try {
    return zev::oemui::GetClassObject(zev::oemui::ProcessModule(), clsid, riid, ppv);
  } catch (...) {
    if (ppv) *ppv = nullptr;
    return E_FAIL;
  }
}

ZEV_EXPORT HRESULT DllCanUnloadNow() {
  try {
    return zev::oemui::CanUnloadNow(zev::oemui::ProcessModule());
  } catch (...) {
    return S_FALSE;
  }
}
