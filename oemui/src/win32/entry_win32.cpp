// The library's exports and entry point (Windows).
#include "com.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) zev::oemui::SetProcessInstance(instance);
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  // The module is made on first use; nothing thrown while making it may leave the export.
  try {
    return zev::oemui::GetClassObject(zev::oemui::ProcessModule(), clsid, riid, ppv);
  } catch (...) {
    if (ppv) *ppv = nullptr;
    return E_FAIL;
  }
}

extern "C" HRESULT WINAPI DllCanUnloadNow() {
  try {
    return zev::oemui::CanUnloadNow(zev::oemui::ProcessModule());
  } catch (...) {
    return S_FALSE;
  }
}
