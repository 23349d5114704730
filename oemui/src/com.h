// The COM frame the printer driver's core UI talks to: the class factory IOemCF and the
// plug-in object IOemUI, with the module-wide lock and object counts.
#pragma once
#include <atomic>

#include "module.h"
#include "oem_interfaces.h"

namespace zev::oemui {

// The class factory. Each instance counts in the module's object_count for as long as it lives,
// and CreateInstance makes IOemUI objects only when there is no aggregation.
class IOemCF final : public IClassFactory {
 public:
  explicit IOemCF(Zev80uiModule& m);
  ~IOemCF();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  // The factory only refers to the module, so the module must outlive every factory.
  Zev80uiModule& m_;
  // The count starts at 1 for the creator's reference, which GetClassObject drops after its
  // QueryInterface. The factory is deleted when Release brings the count to zero.
  std::atomic<LONG> m_cRef{1};
};

// The plug-in object the core UI calls. QueryInterface answers only IUnknown and IPrintOemUI, and
// the object is deleted when Release brings its count to zero.
class IOemUI final : public IPrintOemUI {
 public:
  explicit IOemUI(Zev80uiModule& m);
  ~IOemUI();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize,
                                    PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) override;
  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) override;
  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo,
                                                   LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo,
                                                 LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW,
                                            PVOID) override;
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD, PVOID, PDEVMODEW,
                                               PVOID, DWORD, DWORD*) override;
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD, PBYTE) override;
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags,
                                         LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo,
                                        LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj,
                                              PDEVMODEW pPublicDM, PVOID pOEMDM,
                                              ULONG ulQueryMode, VOID* pvProfileData,
                                              ULONG* pcbProfileData,
                                              FLONG* pflProfileData) override;
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override;
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override;

  // The pointer is returned without AddRef. It stays valid while this object holds it, which is
  // until the final Release.
  IPrintOemDriverUI* driver_interface() const { return m_pOEMHelp; }

 private:
  // handed is set once AddRef has run, so QueryInterface can release that reference if anything
  // after it throws.
  HRESULT QueryInterfaceUnguarded(REFIID riid, void** ppv, bool& handed);
  Zev80uiModule& m_;
  // The count starts at 1; CreateInstance drops that creation reference once its own
  // QueryInterface has run.
  std::atomic<LONG> m_cRef{1};
  // Set by PublishDriverInterface, released and cleared when the count reaches zero.
  IPrintOemDriverUI* m_pOEMHelp = nullptr;
};

// DllGetClassObject and DllCanUnloadNow on a module.
HRESULT GetClassObject(Zev80uiModule& m, REFCLSID clsid, REFIID riid, void** ppv);
// Answers S_OK only when the module has no live objects and no locks, S_FALSE otherwise.
HRESULT CanUnloadNow(Zev80uiModule& m);

}  // namespace zev::oemui
