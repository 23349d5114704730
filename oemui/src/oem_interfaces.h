// The printer driver's OEM UI plug-in interfaces and their parameter records, declared from
// the platform's public documentation (the system headers at hand do not carry them).
// Layouts are pinned below for 32-bit and 64-bit Windows; the core UI of either bitness
// hands these records across, so a wrong offset would be a silent memory fault.
#pragma once
#include <cstddef>

#include "win_records.h"

struct OEMUIOBJ;
// What DevQueryPrintEx is handed; the plug-in answers without looking at it.
struct DEVQUERYPRINT_INFO;
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;
using POEMUIOBJ = OEMUIOBJ*;

struct OEMCUIPPARAM;
using POEMCUIPPARAM = OEMCUIPPARAM*;
using OEMCUIPCALLBACK = LONG(APIENTRY*)(PCPSUICBPARAM, POEMCUIPPARAM);

// Handed to CommonUIProp: the OEM heap, both devmode parts, the item array and the callback.
struct OEMCUIPPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  DWORD dwFlags;
  POPTITEM pDrvOptItems;
  DWORD cDrvOptItems;
  POPTITEM pOEMOptItems;
  DWORD cOEMOptItems;
  PVOID pOEMUserData;
  OEMCUIPCALLBACK OEMCUIPCallback;
};

// Handed to DevMode: the public and private devmode parts in and out, and the size.
struct OEMDMPARAM {
  DWORD cbSize;
  PVOID pdriverobj;
  HANDLE hPrinter;
  HANDLE hModule;
  PDEVMODEW pPublicDMIn;
  PDEVMODEW pPublicDMOut;
  PVOID pOEMDMIn;
  PVOID pOEMDMOut;
  DWORD cbBufSize;
};
using POEMDMPARAM = OEMDMPARAM*;

// PROPSHEETPAGEW in its fourth revision (with the header bitmap), the size a page is added
// with.
struct PropSheetPageV4 {
  PROPSHEETPAGEW page;
  union {
    HBITMAP hbmHeader;
    LPCWSTR pszbmHeader;
  };
};

// CommonUIProp modes, DevMode modes, GetInfo modes.
inline constexpr DWORD OEMCUIP_DOCPROP = 1;
inline constexpr DWORD OEMCUIP_PRNPROP = 2;
inline constexpr DWORD OEMDM_SIZE = 1;
inline constexpr DWORD OEMDM_DEFAULT = 2;
inline constexpr DWORD OEMDM_CONVERT = 3;
inline constexpr DWORD OEMDM_MERGE = 4;
inline constexpr DWORD OEMGI_GETSIGNATURE = 1;
inline constexpr DWORD OEMGI_GETINTERFACEVERSION = 2;
inline constexpr DWORD OEMGI_GETVERSION = 3;
inline constexpr DWORD OEMGI_GETPUBLISHERINFO = 4;
inline constexpr int kPrinterEventInitialize = 3;

// {7F42285E-91D5-11D1-8820-00C04FB961EC}
inline constexpr IID kIID_IPrintOemCommon = {
    0x7F42285E, 0x91D5, 0x11D1, {0x88, 0x20, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
// {C6A7A9D0-774C-11D1-947F-00A0C90640B8}
inline constexpr IID kIID_IPrintOemUI = {
    0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// {92B05D50-78BC-11D1-9480-00A0C90640B8}
inline constexpr IID kIID_IPrintOemDriverUI = {
    0x92B05D50, 0x78BC, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// The plug-in's class id {ABCE80D7-9F46-11D1-882A-00C04FB961EC}.
inline constexpr CLSID kCLSID_Zev80ui = {
    0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

// Methods common to the OEM plug-ins.
struct IPrintOemCommon : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize,
                                            PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
};

// The UI plug-in interface, slots in the order the core UI calls them by.
struct IPrintOemUI : IPrintOemCommon {
  virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo,
                                                           LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo,
                                                         LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj,
                                                    PDEVQUERYPRINT_INFO pDQPInfo,
                                                    PDEVMODEW pPublicDM, PVOID pOEMDM) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter,
                                                       PWSTR pDeviceName, WORD wCapability,
                                                       PVOID pOutput, PDEVMODEW pPublicDM,
                                                       PVOID pOEMDM, DWORD dwOld,
                                                       DWORD* dwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR pPrinterName, INT iDriverEvent,
                                                 DWORD dwFlags, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel,
                                                LPBYTE pDriverInfo, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj,
                                                      PDEVMODEW pPublicDM, PVOID pOEMDM,
                                                      ULONG ulQueryMode, VOID* pvProfileData,
                                                      ULONG* pcbProfileData,
                                                      FLONG* pflProfileData) = 0;
  virtual HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam,
                                                         LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap,
                                                        PWSTR pwstrCartridges) = 0;
};

// The driver's own services offered to a UI plug-in (published, held, not called here).
struct IPrintOemDriverUI : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR Feature, PVOID pOutput,
                                                        DWORD cbSize, PDWORD pcbNeeded,
                                                        PDWORD pdwOptionsReturned) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE hPrinter, PCSTR pFeature,
                                                              PCSTR pOption) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID pci, PVOID pOptItem,
                                                       DWORD dwPreviousSelection,
                                                       DWORD dwMode) = 0;
};

// ---- Layouts, as the core UI of each bitness lays them out. ----
#if defined(_WIN32) && !defined(_WIN64)
#define ZEV_LAYOUT(type, member, x86, x64) static_assert(offsetof(type, member) == (x86))
#define ZEV_SIZE(type, x86, x64) static_assert(sizeof(type) == (x86))
#else
#define ZEV_LAYOUT(type, member, x86, x64) static_assert(offsetof(type, member) == (x64))
#define ZEV_SIZE(type, x86, x64) static_assert(sizeof(type) == (x64))
#endif

ZEV_SIZE(OEMCUIPPARAM, 60, 120);
ZEV_LAYOUT(OEMCUIPPARAM, poemuiobj, 4, 8);
ZEV_LAYOUT(OEMCUIPPARAM, hPrinter, 8, 16);
ZEV_LAYOUT(OEMCUIPPARAM, pPrinterName, 12, 24);
ZEV_LAYOUT(OEMCUIPPARAM, hModule, 16, 32);
ZEV_LAYOUT(OEMCUIPPARAM, hOEMHeap, 20, 40);
ZEV_LAYOUT(OEMCUIPPARAM, pPublicDM, 24, 48);
ZEV_LAYOUT(OEMCUIPPARAM, pOEMDM, 28, 56);
ZEV_LAYOUT(OEMCUIPPARAM, dwFlags, 32, 64);
ZEV_LAYOUT(OEMCUIPPARAM, pDrvOptItems, 36, 72);
ZEV_LAYOUT(OEMCUIPPARAM, cDrvOptItems, 40, 80);
ZEV_LAYOUT(OEMCUIPPARAM, pOEMOptItems, 44, 88);
ZEV_LAYOUT(OEMCUIPPARAM, cOEMOptItems, 48, 96);
ZEV_LAYOUT(OEMCUIPPARAM, pOEMUserData, 52, 104);
ZEV_LAYOUT(OEMCUIPPARAM, OEMCUIPCallback, 56, 112);

ZEV_SIZE(OEMDMPARAM, 36, 72);
ZEV_LAYOUT(OEMDMPARAM, pdriverobj, 4, 8);
ZEV_LAYOUT(OEMDMPARAM, hPrinter, 8, 16);
ZEV_LAYOUT(OEMDMPARAM, hModule, 12, 24);
ZEV_LAYOUT(OEMDMPARAM, pPublicDMIn, 16, 32);
ZEV_LAYOUT(OEMDMPARAM, pPublicDMOut, 20, 40);
ZEV_LAYOUT(OEMDMPARAM, pOEMDMIn, 24, 48);
ZEV_LAYOUT(OEMDMPARAM, pOEMDMOut, 28, 56);
ZEV_LAYOUT(OEMDMPARAM, cbBufSize, 32, 64);

ZEV_SIZE(OPTPARAM, 24, 48);
ZEV_LAYOUT(OPTPARAM, pData, 4, 8);
ZEV_LAYOUT(OPTPARAM, IconID, 8, 16);
ZEV_SIZE(OPTTYPE, 32, 48);
ZEV_LAYOUT(OPTTYPE, Count, 4, 4);
ZEV_LAYOUT(OPTTYPE, pOptParam, 8, 8);
ZEV_SIZE(OPTITEM, 52, 88);
ZEV_LAYOUT(OPTITEM, Flags, 4, 4);
ZEV_LAYOUT(OPTITEM, pName, 12, 16);
ZEV_LAYOUT(OPTITEM, Sel, 16, 24);
ZEV_LAYOUT(OPTITEM, pOptType, 24, 40);
ZEV_LAYOUT(OPTITEM, DMPubID, 32, 52);
ZEV_SIZE(CPSUICBPARAM, 32, 64);
ZEV_LAYOUT(CPSUICBPARAM, pOptItem, 8, 16);
ZEV_LAYOUT(CPSUICBPARAM, cOptItem, 12, 24);
ZEV_LAYOUT(CPSUICBPARAM, pCurItem, 16, 32);
ZEV_LAYOUT(CPSUICBPARAM, Result, 28, 56);
ZEV_SIZE(PROPSHEETUI_INFO, 28, 48);
ZEV_LAYOUT(PROPSHEETUI_INFO, hComPropSheet, 8, 8);
ZEV_LAYOUT(PROPSHEETUI_INFO, pfnComPropSheet, 12, 16);
ZEV_LAYOUT(PROPSHEETUI_INFO, lParamInit, 16, 24);
ZEV_LAYOUT(PROPSHEETUI_INFO, Result, 24, 40);
ZEV_SIZE(PROPSHEETUI_INFO_HEADER, 20, 40);
ZEV_LAYOUT(PROPSHEETUI_INFO_HEADER, pTitle, 4, 8);
ZEV_SIZE(SETRESULT_INFO, 12, 24);
ZEV_LAYOUT(SETRESULT_INFO, Result, 8, 16);
ZEV_SIZE(PropSheetPageV4, 56, 104);
ZEV_LAYOUT(PropSheetPageV4, hbmHeader, 52, 96);
ZEV_SIZE(DEVMODEW, 220, 220);
ZEV_LAYOUT(DEVMODEW, dmCopies, 86, 86);

#undef ZEV_LAYOUT
#undef ZEV_SIZE
