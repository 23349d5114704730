// The library's exports and entry point (Windows).
#include "com.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) zev::oemui::SetProcessInstance(instance);
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  return zev::oemui::GetClassObject(zev::oemui::ProcessModule(), clsid, riid, ppv);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() {
  return zev::oemui::CanUnloadNow(zev::oemui::ProcessModule());
}
