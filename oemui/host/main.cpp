// zev80ui-host: loads the plug-in (zev80ui.dll or libzev80ui.so), creates its object through
// the class factory, publishes a driver interface, asks sizes and defaults, runs both phases
// of the document and printer items and their callbacks with real records, collects the
// two property pages through the sheet callback and runs them against the printer.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host.h"
#include "settings.h"
#include "zev/platform/arena.h"
#include "zev/platform/shared_library.h"
#include "zev/platform/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zev80ui_host {
namespace {

using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT(WINAPI*)();
// Only in the test build of the plug-in (zev80ui_test): one network printer instead of the
// machine's print queues.
using UsePrinterHostFn = HRESULT(WINAPI*)(const char*);

#ifdef _WIN32
// The production plug-in's file name, loaded by default when --host is not given.
constexpr char kLibrary[] = "zev80ui.dll";
// Only the test build exports ZevTestUsePrinterHost, so --host selects this name by default and
// names it in the error when the loaded library lacks that export.
constexpr char kTestLibrary[] = "zev80ui_test.dll";
#else
constexpr char kLibrary[] = "libzev80ui.so";
constexpr char kTestLibrary[] = "libzev80ui_test.so";
#endif

// Treats the text as UTF-16 and returns it as UTF-8; a null pointer prints as "(none)" so absent
// names stay visible in the output.
std::string Utf8(const WCHAR* s) {
  if (!s) return "(none)";
  return zev::platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(s));
}

// Formats an HRESULT as eight hex digits, so S_OK prints as 0x00000000 and E_NOTIMPL as
// 0x80004001; the 16-byte buffer fits the 11 characters with their terminator.
std::string Hr(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

// The driver's own interface as the core UI publishes it: answers QueryInterface for
// IPrintOemDriverUI; its services are not asked for by this plug-in.
class HostDriverUI final : public IPrintOemDriverUI {
 public:
  // Hands out this same object, adding a reference, for the driver interface and for IUnknown; any
  // other interface gets a null pointer and E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualGUID(riid, kIID_IPrintOemDriverUI) || IsEqualGUID(riid, IID_IUnknown)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Only counts references and never deletes: the object lives on Run's stack, and Run compares
  // refs with 1 afterwards to see whether the plug-in released every reference it took.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  // The three driver services all answer E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD,
                                                PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override {
    return E_NOTIMPL;
  }
  // Starts at 1 for the host's own reference.
  long refs = 1;
};

// The OEM heap for one parameter block: a Windows heap, or an arena.
class HostHeap {
 public:
  // On Windows a private growable heap (maximum size 0); elsewhere the HANDLE carries the address
  // of the arena member.
  HostHeap() {
#ifdef _WIN32
    handle_ = HeapCreate(0, 0, 0);
#else
    handle_ = &arena_;
#endif
  }
  // Destroying the heap frees everything allocated from it at once, so its contents last only as
  // long as the RunItems call that owns this object.
  ~HostHeap() {
#ifdef _WIN32
    if (handle_) HeapDestroy(handle_);
#endif
  }
  HANDLE handle() const { return handle_; }

 private:
#ifndef _WIN32
  zev::platform::Arena arena_;
#endif
  // Null when HeapCreate failed, which the destructor checks before destroying.
  HANDLE handle_ = nullptr;
};

void PrintDevmode(const char* what, const zev::oemui::OEMDEV& d) {
  std::printf(
      "%s: size %u signature 0x%08X version %u paper %u voice %u conversion %u xml %u "
      "origin-x %.1f origin-y %.1f x-axis %.1f y-left %.1f y-right %.1f edge %u "
      "thresh1 %.2f thresh2 %.2f dilate %u color %u flip %u speed %u temp %u\n",
      what, d.dmSize, d.dmSignature, d.dmVersion, d.dmPaperNo, d.dmVoiceGuidance,
      d.dmImageConversion, d.dmImageSettingsXML, d.dmImageAdjustmentOrgX,
      d.dmImageAdjustmentOrgY, d.dmImageAdjustmentXAxis, d.dmImageAdjustmentYAxisLeft,
      d.dmImageAdjustmentYAxisRight, d.dmImageEdgeDetectionEnable,
      d.dmImageEdgeDetectionThresh1, d.dmImageEdgeDetectionThresh2,
      d.dmImageEdgeDetectionDilateCount, d.dmImageEdgeDetectionColor, d.dmwFlipHorizontal,
      d.dmwDiffSpeed, d.dmwDiffTemp);
}

// Items without an option type print as headings and edit boxes print their text; the rest print
// as combos, so Sel 2 over options A, B and C gives: combo sel 2: "A" | "B" | "C".
void PrintItems(const char* page, const OPTITEM* items, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    const OPTITEM& it = items[i];
    std::printf("%s item %u: level %u name \"%s\"", page, static_cast<unsigned>(i), it.Level, Utf8(it.pName).c_str());
    if (!it.pOptType) {
      std::printf(" heading\n");
      continue;
    }
    if (it.pOptType->Type == TVOT_EDITBOX) {
      // The bracketed number is pOptParam[1].IconID of the edit box.
      std::printf(" edit[%u] \"%s\"\n", static_cast<unsigned>(it.pOptType->pOptParam[1].IconID),
                  Utf8(it.pSel).c_str());
      continue;
    }
    std::printf(" combo sel %d:", static_cast<int>(it.Sel));
    for (WORD k = 0; k < it.pOptType->Count; ++k)
      std::printf(" %s\"%s\"", k ? "| " : "", Utf8(it.pOptType->pOptParam[k].pData).c_str());
    std::printf("\n");
  }
}

// Any value other than the three listed, including Callback's -1 for a missing callback, prints as
// "?".
const char* ActionName(LONG a) {
  switch (a) {
    case CPSUICB_ACTION_NONE: return "NONE";
    case CPSUICB_ACTION_OPTIF_CHANGED: return "OPTIF_CHANGED";
    case CPSUICB_ACTION_ITEMS_APPLIED: return "ITEMS_APPLIED";
    default: return "?";
  }
}

// Passes the whole item array with the given reason to the plug-in's callback, as the common UI
// would; the item count is narrowed to WORD, and when the plug-in set no callback the result is
// -1.
LONG Callback(OEMCUIPPARAM& p, WORD reason) {
  CPSUICBPARAM cb{};
  cb.cbSize = sizeof cb;
  cb.Reason = reason;
  cb.pOptItem = p.pOEMOptItems;
  cb.cOptItem = static_cast<WORD>(p.cOEMOptItems);
  return p.OEMCUIPCallback ? p.OEMCUIPCallback(&cb, &p) : -1;
}

// Both phases of one item page, then its callbacks. False when a phase failed.
bool RunItems(IPrintOemUI* ui, DWORD mode, const Options& o, zev::oemui::OEMDEV& oem_dm) {
  // Runs the two-phase CommonUIProp protocol. The first call has no item array and should return
  // the count; the second call passes an array of exactly that size, which the plug-in fills.
  const char* page = mode == OEMCUIP_DOCPROP ? "document" : "printer";
  HostHeap heap;
  DEVMODEW public_dm{};
  public_dm.dmSize = sizeof public_dm;
  // Only the document page gets a public devmode; the value 3 lets the APPLYNOW line show whether
  // the plug-in changed the copy count.
  public_dm.dmCopies = 3;
  OEMCUIPPARAM p{};
  p.cbSize = sizeof p;
  p.hOEMHeap = heap.handle();
  p.pPublicDM = mode == OEMCUIP_DOCPROP ? &public_dm : nullptr;
  p.pOEMDM = &oem_dm;
  HRESULT hr = ui->CommonUIProp(mode, &p);
  std::printf("%s items requested: %s count %u\n", page, Hr(hr).c_str(), static_cast<unsigned>(p.cOEMOptItems));
  if (hr != S_OK) return false;
  std::vector<OPTITEM> items(p.cOEMOptItems);
  p.pOEMOptItems = items.data();
  hr = ui->CommonUIProp(mode, &p);
  std::printf("%s items filled: %s\n", page, Hr(hr).c_str());
  if (hr != S_OK) return false;
  PrintItems(page, items.data(), p.cOEMOptItems);

  std::printf("%s SETACTIVE: %s\n", page,
              ActionName(Callback(p, CPSUICB_REASON_SETACTIVE)));
  // The user's choices, as the common UI would leave them in the items.
  if (mode == OEMCUIP_DOCPROP) {
    // Items 8 and 9 of the document page take --paper and --speed, and item 3 takes the --origin-x
    // text, set directly as a user's edits would leave them.
    if (o.paper >= 0) items[8].Sel = o.paper;
    if (o.speed >= 0) items[9].Sel = o.speed;
    if (!o.origin_x.empty() && items[3].pSel) {
      const std::u16string t = zev::platform::Utf8ToUtf16(o.origin_x);
      // Clears six characters and copies at most five, so the sixth stays a terminator; "12.345"
      // becomes "12.34". This needs an item buffer of at least six characters.
      std::memset(items[3].pSel, 0, 6 * sizeof(WCHAR));
      std::memcpy(items[3].pSel, t.data(), std::min<size_t>(t.size(), 5) * sizeof(WCHAR));
    }
    // KILLACTIVE comes before APPLYNOW, the order in which leaving and applying a page happen.
    std::printf("%s KILLACTIVE: %s\n", page, ActionName(Callback(p, CPSUICB_REASON_KILLACTIVE)));
    const LONG applied = Callback(p, CPSUICB_REASON_APPLYNOW);
    std::printf("%s APPLYNOW: %s copies %d\n", page, ActionName(applied), public_dm.dmCopies);
  } else {
    if (o.paper >= 0) items[4].Sel = o.paper;
    // SEL_CHANGED fires after only the paper change, so the callback sees that one change before
    // voice and speed are set for APPLYNOW.
    std::printf("%s SEL_CHANGED: %s\n", page, ActionName(Callback(p, CPSUICB_REASON_SEL_CHANGED)));
    if (o.voice >= 0) items[2].Sel = o.voice;
    if (o.speed >= 0) items[5].Sel = o.speed;
    std::printf("%s APPLYNOW: %s\n", page, ActionName(Callback(p, CPSUICB_REASON_APPLYNOW)));
  }
  // oem_dm is shared by both pages and by Run, so the printer page starts from what the document
  // page applied.
  PrintDevmode("devmode after apply", oem_dm);
  return true;
}

// The sheet callback carries no context, so it reaches the collection through this pointer, which
// is set only while pages are being collected and run.
std::vector<CollectedPage>* g_pages = nullptr;

// Handles only the add-page request, and only while g_pages is set; anything else returns 0.
LONG_PTR CALLBACK ComPropSheet(HANDLE, UINT function, LPARAM l1, LPARAM) {
  if (function != CPSFUNC_ADD_PROPSHEETPAGEW || !l1 || !g_pages) return 0;
  const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(l1);
  CollectedPage page{};
  // Copies no more than the page declares and no more than the stored record holds, whichever is
  // smaller, so a shorter or longer page structure never overruns either side.
  std::memcpy(&page.psp, psp, std::min<size_t>(psp->dwSize, sizeof page.psp));
  g_pages->push_back(page);
  // The count after the push, so the first page gets 1 and the second gets 2, and a handle is
  // never 0.
  return static_cast<LONG_PTR>(g_pages->size());  // a handle of the added page
}

// Sets a variable of this process, which the plug-in reads as its own.
void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  const std::u16string n = zev::platform::Utf8ToUtf16(name), v = zev::platform::Utf8ToUtf16(value);
  SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(n.c_str()),
                          reinterpret_cast<const wchar_t*>(v.c_str()));
#else
  // The 1 overwrites any existing value.
  setenv(name, value.c_str(), 1);
#endif
}

int Run(const Options& o) {
  // Set before the library is loaded, so everything the plug-in does afterwards sees the given
  // folder.
  if (!o.profile_folder.empty()) SetVariable("ALLUSERSPROFILE", o.profile_folder);
  std::string error;
  auto lib = zev::platform::SharedLibrary::Open(o.library, &error);
  if (!lib.loaded()) {
    std::fprintf(stderr, "zev80ui-host: cannot load %s: %s\n", o.library.c_str(), error.c_str());
    return 1;
  }
  // Both COM exports are required; DllCanUnloadNow is called again at the end.
  auto get_class = reinterpret_cast<GetClassObjectFn>(lib.Symbol("DllGetClassObject"));
  auto can_unload = reinterpret_cast<CanUnloadNowFn>(lib.Symbol("DllCanUnloadNow"));
  if (!get_class || !can_unload) {
    std::fprintf(stderr, "zev80ui-host: %s lacks DllGetClassObject or DllCanUnloadNow\n",
                 o.library.c_str());
    return 1;
  }
  std::printf("library: %s\n", o.library.c_str());
  if (!o.host.empty()) {
    // The printer address is handed over before the class factory is asked for the object.
    auto use_host = reinterpret_cast<UsePrinterHostFn>(lib.Symbol("ZevTestUsePrinterHost"));
    if (!use_host) {
      std::fprintf(stderr,
                   "zev80ui-host: %s always uses the print queues; --host needs the test build "
                   "of the plug-in (%s)\n",
                   o.library.c_str(), kTestLibrary);
      return 1;
    }
    if (use_host(o.host.c_str()) != S_OK) {
      std::fprintf(stderr, "zev80ui-host: %s refused the printer address %s\n", o.library.c_str(),
                   o.host.c_str());
      return 1;
    }
    std::printf("printer: %s (port 9100)\n", o.host.c_str());
  }

  IClassFactory* factory = nullptr;
  HRESULT hr = get_class(kCLSID_Zev80ui, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  std::printf("class factory: %s\n", Hr(hr).c_str());
  if (hr != S_OK) return 1;
  IPrintOemUI* ui = nullptr;
  hr = factory->CreateInstance(nullptr, kIID_IPrintOemUI, reinterpret_cast<void**>(&ui));
  // The factory is released at once; the plug-in object keeps its own reference.
  factory->Release();
  std::printf("plug-in object: %s\n", Hr(hr).c_str());
  if (hr != S_OK) return 1;

  HostDriverUI driver;
  std::printf("driver interface: %s\n", Hr(ui->PublishDriverInterface(&driver)).c_str());

  DWORD value = 0, needed = 0;
  // Return values are not checked here: only the value written back is printed.
  ui->GetInfo(OEMGI_GETSIGNATURE, &value, sizeof value, &needed);
  std::printf("signature: 0x%08X\n", static_cast<unsigned>(value));
  ui->GetInfo(OEMGI_GETVERSION, &value, sizeof value, &needed);
  std::printf("version: %u\n", static_cast<unsigned>(value));

  OEMDMPARAM dm{};
  dm.cbSize = sizeof dm;
  ui->DevMode(OEMDM_SIZE, &dm);
  std::printf("devmode size: %u\n", static_cast<unsigned>(dm.cbBufSize));
  zev::oemui::OEMDEV oem_dm{};
  dm.pOEMDMOut = &oem_dm;
  ui->DevMode(OEMDM_DEFAULT, &dm);
  PrintDevmode("devmode default", oem_dm);

  // RunItems comes before "&& ok", so the printer page still runs when the document page failed;
  // the reverse order would short-circuit it.
  bool ok = RunItems(ui, OEMCUIP_DOCPROP, o, oem_dm);
  ok = RunItems(ui, OEMCUIP_PRNPROP, o, oem_dm) && ok;

  std::vector<CollectedPage> pages;
  // Pages added during the sheet calls below land in this vector.
  g_pages = &pages;
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = 0x0100;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.pfnComPropSheet = ComPropSheet;
  hr = ui->DevicePropertySheets(&info, 0);
  std::printf("device sheets: %s pages %zu result %lu\n", Hr(hr).c_str(), pages.size(),
              static_cast<unsigned long>(info.Result));
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  // The same info record is reused with the new reason, and the header goes in as the lParam.
  ui->DevicePropertySheets(&info, reinterpret_cast<LPARAM>(&header));
  std::printf("sheet title: %s\n", Utf8(header.pTitle).c_str());
  for (const auto& page : pages)
    std::printf("page: template %u\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(page.psp.page.pszTemplate)));
  info.Reason = PROPSHEETUI_REASON_INIT;
  // g_pages is still set here, so any page the document sheets add joins the same collection.
  hr = ui->DocumentPropertySheets(&info, 0);
  std::printf("document sheets: %s result %lu\n", Hr(hr).c_str(),
              static_cast<unsigned long>(info.Result));

  // Runs the collected pages even if an item page failed, and keeps a failure from either.
  ok = RunPages(pages, o) && ok;
  g_pages = nullptr;

  ui->Release();
  // After the plug-in object is released, refs back at 1 means the plug-in returned every
  // reference it took on the driver interface.
  std::printf("driver interface released: %s\n", driver.refs == 1 ? "yes" : "no");
  std::printf("can unload: %s\n", can_unload() == S_OK ? "yes" : "no");
  return ok ? 0 : 1;
}

// Looks for the library beside the program and then one folder up. With argv0
// build/host/zev80ui-host it tries build/host/zev80ui.dll, then build/host/../zev80ui.dll; an
// argv0 without a separator uses ".".
std::string DefaultLibrary(const char* argv0, bool test_build) {
  const char* name = test_build ? kTestLibrary : kLibrary;
  std::string dir = argv0;
  const size_t sep = dir.find_last_of("/\\");
  dir = sep == std::string::npos ? "." : dir.substr(0, sep);
  // The host sits in host/ below the library's build folder, or beside an installed library.
  for (const std::string& cand : {dir + "/" + name, dir + "/../" + name}) {
    // Opening the file only tests that it exists.
    if (FILE* f = std::fopen(cand.c_str(), "rb")) {
      std::fclose(f);
      return cand;
    }
  }
  // With no candidate found, the bare name is left to the system loader's search.
  return name;
}

}  // namespace
}  // namespace zev80ui_host

int main(int argc, char** argv) {
  using namespace zev80ui_host;
  Options o;
  CLI::App app{"Plays the print subsystem's part for the zev80ui printer-driver plug-in"};
  app.add_option("--library", o.library, "The plug-in library (default: zev80ui beside this "
                                         "program; with --host its test build zev80ui_test)");
  app.add_option("--host", o.host, "IPv4 address of a network printer (port 9100), for the test "
                                   "build of the plug-in; without it the printer's print queues "
                                   "are found and used")
      ->check(CLI::ValidIPV4);
  app.add_option("--all-users-profile", o.profile_folder,
                 "Folder of the settings files (TOVRA/ZEV below it) instead of ALLUSERSPROFILE");
  app.add_option("--voice", o.voice, "Voice guidance level chosen on the printer page")->check(CLI::Range(0, 3));
  app.add_option("--paper", o.paper, "Paper chosen on both pages")->check(CLI::Range(0, 6));
  app.add_option("--speed", o.speed, "Print speed step chosen on both pages")->check(CLI::Range(0, 6));
  app.add_option("--origin-x", o.origin_x, "Text typed into the X origin item");
  app.add_option("--ticks", o.ticks, "Status timer ticks for the status page")->check(CLI::Range(0, 100));
  app.add_flag("--clear-errors", o.clear_errors, "Press the status page's clear button");
  app.add_flag("--show", o.show, "Show the property sheet (Windows)");
  app.add_option("--show-seconds", o.show_seconds, "Close the shown sheet after this many seconds");
  app.add_option("--start-page", o.start_page, "Page shown first: 0 status, 1 version")->check(CLI::Range(0, 1));
  CLI11_PARSE(app, argc, argv);
  // Chosen after parsing, because whether --host was given decides between the two builds.
  if (o.library.empty()) o.library = DefaultLibrary(argv[0], !o.host.empty());
  // Unbuffered, so this output keeps its order relative to stderr and to whatever the plug-in
  // prints.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return Run(o);
}
