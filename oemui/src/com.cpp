/*
 * Implements the COM objects the driver's core UI loads: GetClassObject makes an IOemCF factory,
 * whose CreateInstance makes an IOemUI plug-in object. Both kinds of object add one to the
 * module's object_count while alive, LockServer moves lock_count, and CanUnloadNow answers S_OK
 * only when both are zero. Each IOemUI method writes a diagnostic entry and hands the work to the
 * devmode, item and page handlers, running the body through Guarded or its own try/catch so that
 * an exception becomes a failure HRESULT. The driver helper interface taken in
 * PublishDriverInterface is kept until the final Release and is passed on to the document property
 * sheets.
 */
#include "com.h"

#include <cassert>
#include <cstring>
#include <new>

#include "boundary.h"
#include "items.h"
#include "pages.h"
#include "zev/comm/format.h"

namespace zev::oemui {
namespace {

using comm::DIAG_DATA;
using comm::DIAG_ENTRY;
using comm::DIAG_GETINFO;
using comm::DIAG_LEAVE;

// The name is 14 characters plus a terminator, 30 bytes, and fits in the 32 bytes
// QueryColorProfile reports as the size it needs.
constexpr char16_t kColorProfile[] = u"OEMPROFILE.icm";
constexpr ULONG kColorProfileBytes = 32;

// A log line whose failure must not stop the call (reference and lock counts).
void LogQuietly(Zev80uiModule& m, const char16_t* text, uint32_t id = DIAG_ENTRY) noexcept {
  // Logging failures are caught here so that a reference or lock count change after the log line
  // still happens.
  try {
    m.diag().WriteDiagEvent(id, text);
  } catch (...) {
    ReportException(&m);
  }
}

// The failure answer of a call that hands out an interface: a reference already handed out
// is taken back, the out pointer cleared.
HRESULT FailedOut(void** ppv, bool handed) noexcept {
  // When handed is true, *ppv holds a reference this call took, so it is released before the
  // pointer is cleared. That way a failed call leaves no reference behind.
  if (ppv) {
    if (handed && *ppv) static_cast<IUnknown*>(*ppv)->Release();
    *ppv = nullptr;
  }
  return E_FAIL;
}

// A null string is shown as "(null)", so the formatted log never reads through a null pointer.
std::u16string_view Text(const WCHAR* s) {
  if (!s) return u"(null)";
  const auto* p = reinterpret_cast<const char16_t*>(s);
  return std::u16string_view(p);
}

}  // namespace

// ---- IOemCF ----

IOemCF::IOemCF(Zev80uiModule& m) : m_(m) { ++m_.object_count; }
// Pairs with the increment in the constructor. CanUnloadNow reads this count.
IOemCF::~IOemCF() { --m_.object_count; }

// handed records whether AddRef has run, so that an exception thrown by the logging after it gives
// the reference back through FailedOut.
HRESULT IOemCF::QueryInterface(REFIID riid, void** ppv) {
  bool handed = false;
  try {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemCF:QueryInterface entry.");
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      handed = true;
      m_.diag().WriteDiagEvent(DIAG_LEAVE, u"");
      return S_OK;
    }
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemCF::QueryInterface IID not supported.");
    *ppv = nullptr;
    return E_NOINTERFACE;
  } catch (...) {
    ReportException(&m_);
    return FailedOut(ppv, handed);
  }
}

ULONG IOemCF::AddRef() {
  LogQuietly(m_, u"IOemCF:AddRef entry.");
  // The count is atomic, so AddRef and Release on different threads still give exact results. The
  // value returned is the new count.
  return static_cast<ULONG>(++m_cRef);
}

ULONG IOemCF::Release() {
  LogQuietly(m_, u"IOemCF:Release entry.");
  const LONG n = --m_cRef;
  // The object starts with a count of 1 (see com.h), so it is deleted when the last reference a
  // caller holds is released.
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

// The new IOemUI starts with a count of 1, and a successful QueryInterface raises it to 2. The
// Release that follows drops the creation reference, so on success the caller holds the only
// reference, and on failure the object is deleted.
HRESULT IOemCF::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  bool cleared = false;
  try {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemCF:CreateInstance entry.");
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    cleared = true;
    if (outer) return CLASS_E_NOAGGREGATION;
    IOemUI* ui = new (std::nothrow) IOemUI(m_);
    if (!ui) return E_OUTOFMEMORY;
    const HRESULT hr = ui->QueryInterface(riid, ppv);
    ui->Release();
    m_.diag().WriteDiagEvent(DIAG_LEAVE, u"IOemCF:CreateInstance leave");
    return hr;
  } catch (...) {
    ReportException(&m_);
    // *ppv is read only after it was cleared, so a non-null value here can only be a reference
    // QueryInterface handed out, and it must be released.
    return FailedOut(ppv, cleared && *ppv);
  }
}

HRESULT IOemCF::LockServer(BOOL lock) {
  // The count changes whatever the log does: a lock taken must be a lock held.
  LogQuietly(m_, u"IOemCF:LockServer entry.");
  // There is no bound or check on the count; each lock must be matched by an unlock for
  // CanUnloadNow to answer S_OK.
  if (lock) ++m_.lock_count;
  else --m_.lock_count;
  LogQuietly(m_, u"IOemCF:LockServer leave.", DIAG_LEAVE);
  return S_OK;
}

// ---- IOemUI ----

IOemUI::IOemUI(Zev80uiModule& m) : m_(m) { ++m_.object_count; }

IOemUI::~IOemUI() {
  // Only Release deletes the object, and only when the count reaches zero; the assert checks that
  // in debug builds.
  assert(0 == m_cRef);
  --m_.object_count;
}

HRESULT IOemUI::QueryInterface(REFIID riid, void** ppv) {
  bool handed = false;
  try {
    return QueryInterfaceUnguarded(riid, ppv, handed);
  } catch (...) {
    ReportException(&m_);
    return FailedOut(ppv, handed);
  }
}

// Through handed the caller learns whether AddRef ran, so it can undo that reference if the leave
// log throws.
HRESULT IOemUI::QueryInterfaceUnguarded(REFIID riid, void** ppv, bool& handed) {
  m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:QueryInterface entry.");
  if (!ppv) return E_POINTER;
  const char16_t* which = nullptr;
  if (IsEqualGUID(riid, IID_IUnknown)) {
    *ppv = static_cast<IUnknown*>(this);
    which = u"IOemUI:Return pointer to IUnknown.";
  } else if (IsEqualGUID(riid, kIID_IPrintOemUI)) {
    *ppv = static_cast<IPrintOemUI*>(this);
    which = u"IOemUI:Return pointer to IPrintOemUI.";
  } else {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI::QueryInterface IID not supported.");
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  m_.diag().WriteDiagEvent(DIAG_ENTRY, which);
  AddRef();
  handed = true;
  m_.diag().WriteDiagEvent(DIAG_LEAVE, u"IOemUI:QueryInterface leave.");
  return S_OK;
}

ULONG IOemUI::AddRef() {
  LogQuietly(m_, u"IOemUI:AddRef entry.");
  return static_cast<ULONG>(++m_cRef);
}

ULONG IOemUI::Release() {
  LogQuietly(m_, u"IOemUI:Release entry.");
  const LONG n = --m_cRef;
  if (n == 0) {
    if (m_pOEMHelp) {
      m_pOEMHelp->Release();
      m_pOEMHelp = nullptr;
    }
    delete this;
    return 0;
  }
  return static_cast<ULONG>(n);
}

// The checks run in a fixed order. A null needed pointer or an unknown mode gives
// ERROR_INVALID_PARAMETER. Otherwise needed is set to 4 before the buffer is checked, so a caller
// with size 2 learns it needs 4. Publisher info is then refused with needed reset to 0.
HRESULT IOemUI::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI::GetInfo entry.");
    if (!needed || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION &&
                    mode != OEMGI_GETPUBLISHERINFO)) {
      m_.diag().WriteDiagEvent(DIAG_GETINFO,
                               u"IOemUI::GetInfo() exit pcbNeeded is NULL! ERROR_INVALID_PARAMETER");
      SetLastError(ERROR_INVALID_PARAMETER);
      return E_FAIL;
    }
    *needed = sizeof(DWORD);
    if (size < sizeof(DWORD) || !buffer) {
      m_.diag().WriteDiagEvent(DIAG_GETINFO, u"IOemUI::GetInfo() exit insufficient buffer!");
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return E_FAIL;
    }
    if (mode == OEMGI_GETPUBLISHERINFO) {
      m_.diag().WriteDiagEvent(DIAG_GETINFO, u"IOemUI::GetInfo() exit mode not supported.");
      *needed = 0;
      SetLastError(ERROR_NOT_SUPPORTED);
      return E_FAIL;
    }
    // Only the signature and version modes reach this line; each is copied as a single DWORD.
    const DWORD value = mode == OEMGI_GETSIGNATURE ? kOemSignature : kOemVersion;
    std::memcpy(buffer, &value, sizeof value);
    m_.diag().WriteDiagEvent(DIAG_LEAVE, u"IOemUI::GetInfo() exit S_OK");
    return S_OK;
  });
}

HRESULT IOemUI::DevMode(DWORD mode, POEMDMPARAM p) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:DevMode entry.");
    return HandleDevMode(m_.settings_services, mode, p);
  });
}

// held is read before the try, so the catch can tell a pointer taken in this call apart from one
// kept from an earlier call.
HRESULT IOemUI::PublishDriverInterface(IUnknown* driver) {
  const bool held = m_pOEMHelp != nullptr;
  try {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:PublishDriverInterface entry.");
    // When a helper is already held, the call succeeds without asking the driver again. Otherwise
    // the driver must answer S_OK and give a non-null pointer.
    if (m_pOEMHelp ||
        (driver && driver->QueryInterface(kIID_IPrintOemDriverUI,
                                          reinterpret_cast<void**>(&m_pOEMHelp)) == S_OK &&
         m_pOEMHelp)) {
      m_.diag().WriteDiagEvent(DIAG_LEAVE, u"IOemUI:PublishDriverInterface leave");
      return S_OK;
    }
    // After a failed query the member is null again, whatever the callee wrote into it.
    m_pOEMHelp = nullptr;
    return E_FAIL;
  } catch (...) {
    ReportException(&m_);
    // A failed publication holds nothing it took in this call.
    if (!held && m_pOEMHelp) {
      m_pOEMHelp->Release();
      m_pOEMHelp = nullptr;
    }
    return E_FAIL;
  }
}

HRESULT IOemUI::CommonUIProp(DWORD mode, POEMCUIPPARAM p) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:CommonUIProp entry.");
    // The page mode and its parameters go to hrOEMPropertyPage in items.cpp, which picks the
    // document or printer page.
    return hrOEMPropertyPage(m_, mode, p);
  });
}

HRESULT IOemUI::DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM param) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:DocumentPropertySheets entry.");
    // The document sheets also get the driver helper held from PublishDriverInterface; it may be
    // null.
    return hrOEMDocumentPropertySheets(m_, info, param, m_pOEMHelp);
  });
}

HRESULT IOemUI::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM param) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:DevicePropertySheets entry.");
    return hrOEMDevicePropertySheets(m_, info, param);
  });
}

HRESULT IOemUI::DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"OemUI:DevQueryPrintEx entry.");
    // Unsupported calls still log their entry and answer E_NOTIMPL; Guarded only changes the
    // answer if the log throws.
    return E_NOTIMPL;
  });
}

HRESULT IOemUI::DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD, PVOID, PDEVMODEW, PVOID,
                                   DWORD, DWORD*) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:DeviceCapabilities entry.");
    return E_NOTIMPL;
  });
}

HRESULT IOemUI::UpgradePrinter(DWORD, PBYTE) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:UpgradePrinter entry.");
    return E_NOTIMPL;
  });
}

// All three arguments are logged. Only the initialize event succeeds; every other event answers
// E_NOTIMPL.
HRESULT IOemUI::PrinterEvent(PWSTR name, INT event, DWORD flags, LPARAM) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    auto& d = m_.diag();
    d.WriteDiagEvent(DIAG_ENTRY, u"IOemUI:PrinterEvent entry.");
    d.WriteDiagEventF(DIAG_DATA, u"PrinterName:%s", {Text(name)});
    d.WriteDiagEventF(DIAG_DATA, u"DriverEvent:%d", {event});
    d.WriteDiagEventF(DIAG_DATA, u"Flags:%d", {flags});
    return event == kPrinterEventInitialize ? S_OK : E_NOTIMPL;
  });
}

HRESULT IOemUI::DriverEvent(DWORD, DWORD level, LPBYTE info, LPARAM) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    auto& d = m_.diag();
    d.WriteDiagEventF(DIAG_DATA, u"level:%d", {level});
    // With no record there is nothing to read past the level, and the event still counts as
    // handled.
    if (!info) return S_OK;
    // Each level's record has its own layout: 1 holds the name only; 2 and 5 end their shared
    // members with the configuration file (5 has numbers where 3 has the help file); 3, 4, 6 and
    // 8 begin with the level-3 members. Nothing past what the level holds is read.
    switch (level) {
      case 1:
        d.WriteDiagEventF(DIAG_DATA, u"Name:%s",
                          {Text(reinterpret_cast<const DRIVER_INFO_1W*>(info)->pName)});
        return S_OK;
      case 2: case 3: case 4: case 5: case 6: case 8: break;
      default: return S_OK;
    }
    const auto* i = reinterpret_cast<const DRIVER_INFO_2W*>(info);
    d.WriteDiagEventF(DIAG_DATA, u"Version:%d", {i->cVersion});
    d.WriteDiagEventF(DIAG_DATA, u"Name:%s", {Text(i->pName)});
    d.WriteDiagEventF(DIAG_DATA, u"Environment:%s", {Text(i->pEnvironment)});
    d.WriteDiagEventF(DIAG_DATA, u"DriverPath:%s", {Text(i->pDriverPath)});
    d.WriteDiagEventF(DIAG_DATA, u"DataFile:%s", {Text(i->pDataFile)});
    d.WriteDiagEventF(DIAG_DATA, u"ConfigFile:%s", {Text(i->pConfigFile)});
    if (level != 2 && level != 5)
      d.WriteDiagEventF(DIAG_DATA, u"HelpFile:%s",
                        {Text(reinterpret_cast<const DRIVER_INFO_3W*>(info)->pHelpFile)});
    return S_OK;
  });
}

// Only query mode 0 is answered. A null size pointer is an invalid parameter. A null buffer, or
// one smaller than 32 bytes, gets the needed size back along with ERROR_INSUFFICIENT_BUFFER.
HRESULT IOemUI::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG query_mode,
                                  VOID* buffer, ULONG* size, FLONG* flags) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:QueryColorProfile entry.");
    if (query_mode != 0) return E_FAIL;
    if (!size) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return E_FAIL;
    }
    if (!buffer || *size < kColorProfileBytes) {
      *size = kColorProfileBytes;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return E_FAIL;
    }
    // cch is the buffer's length in 16-bit units. For a size of 32, cch is 16, n stays 14, and the
    // terminator goes to out[14].
    const size_t cch = *size / 2;
    const std::u16string_view src = kColorProfile;
    HRESULT hr = S_OK;
    size_t n = src.size();
    if (n + 1 > cch) {
      n = cch - 1;
      hr = kStrSafeInsufficientBuffer;
    }
    auto* out = static_cast<char16_t*>(buffer);
    std::memcpy(out, src.data(), n * sizeof(char16_t));
    out[n] = 0;
    *size = kColorProfileBytes;
    if (flags) *flags = 2;
    if (hr != S_OK) SetLastError(static_cast<DWORD>(hr));
    return hr;
  });
}

HRESULT IOemUI::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:FontInstallerDlgProc entry.");
    return E_NOTIMPL;
  });
}

HRESULT IOemUI::UpdateExternalFonts(HANDLE, HANDLE, PWSTR) {
  return Guarded(&m_, E_FAIL, [&]() -> HRESULT {
    m_.diag().WriteDiagEvent(DIAG_ENTRY, u"IOemUI:UpdateExternalFonts entry.");
    return E_NOTIMPL;
  });
}

// ---- exports ----

HRESULT GetClassObject(Zev80uiModule& m, REFCLSID clsid, REFIID riid, void** ppv) {
  // This follows the same pattern as CreateInstance. Only kCLSID_Zev80ui is served, and *ppv is
  // cleared before anything else can fail.
  bool cleared = false;
  try {
    m.diag().WriteDiagEvent(DIAG_ENTRY, u"DllGetClassObject:Create class factory entory.");
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    cleared = true;
    if (!IsEqualGUID(clsid, kCLSID_Zev80ui)) return CLASS_E_CLASSNOTAVAILABLE;
    IOemCF* cf = new (std::nothrow) IOemCF(m);
    if (!cf) return E_OUTOFMEMORY;
    const HRESULT hr = cf->QueryInterface(riid, ppv);
    // The factory is created with a count of 1. This Release leaves only the reference
    // QueryInterface handed to the caller, or deletes the factory when the query failed.
    cf->Release();
    m.diag().WriteDiagEvent(DIAG_LEAVE, u"DllGetClassObject:Create class factory leave.");
    return hr;
  } catch (...) {
    ReportException(&m);
    return FailedOut(ppv, cleared && *ppv);
  }
}

// Both counts must be zero: no live factory or plug-in object, and no lock held.
HRESULT CanUnloadNow(Zev80uiModule& m) {
  return m.object_count == 0 && m.lock_count == 0 ? S_OK : S_FALSE;
}

}  // namespace zev::oemui
