// The COM frame: factory and object refusals, reference and module counts, the answers
// the frame gives itself, and the vtable slots in the order the core UI calls them by.
#include "com.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin_fixture.h"

namespace zev::oemui {
namespace {

using testing::Plugin;

// Gets a factory, creates one object through it and releases the factory at once. The object comes
// back with a single reference that the caller must Release, and it is then the only thing keeping
// the module's counts above zero.
IPrintOemUI* Create(Plugin& p) {
  IClassFactory* cf = nullptr;
  EXPECT_EQ(GetClassObject(p.m(), kCLSID_Zev80ui, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
  IPrintOemUI* ui = nullptr;
  EXPECT_EQ(cf->CreateInstance(nullptr, kIID_IPrintOemUI, reinterpret_cast<void**>(&ui)), S_OK);
  cf->Release();
  return ui;
}

// A driver object that counts its references and may refuse the driver interface.
struct Driver final : IPrintOemDriverUI {
  // Every call is counted in `queries`, including refused ones. A refusal, or any IID other than
  // the driver interface, clears *ppv and answers E_NOINTERFACE. Success goes through AddRef, so
  // `refs` rises from 1 to 2.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    ++queries;
    if (refuse || !IsEqualGUID(riid, kIID_IPrintOemDriverUI)) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Only counts down and never deletes, because the object lives on the test's stack. `refs` is
  // just a number the tests compare.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
  // Starts at 1 for the test's own hold, so a value of 2 means the plug-in keeps exactly one
  // reference.
  ULONG refs = 1;
  int queries = 0;
  bool refuse = false;
};

TEST(ClassFactory, RefusalsOfDllGetClassObject) {
  Plugin p;
  // A null out pointer is refused with E_POINTER before anything else.
  EXPECT_EQ(GetClassObject(p.m(), kCLSID_Zev80ui, IID_IClassFactory, nullptr), E_POINTER);
  void* out = reinterpret_cast<void*>(1);
  // An interface id passed as the class id is an unknown class. The out pointer, preset to the
  // sentinel 1, must come back cleared.
  EXPECT_EQ(GetClassObject(p.m(), kIID_IPrintOemUI, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // No leave line is logged for a class that is refused.
  EXPECT_FALSE(p.Logged(comm::DIAG_LEAVE, u"DllGetClassObject:Create class factory leave."));
  // A factory asked for an interface it lacks is destroyed again.
  EXPECT_EQ(GetClassObject(p.m(), kCLSID_Zev80ui, kIID_IPrintOemUI, &out), E_NOINTERFACE);
  // The factory created for this request was destroyed after its QueryInterface refused the IID,
  // so no object remains counted.
  EXPECT_EQ(p.m().object_count, 0);
  EXPECT_EQ(CanUnloadNow(p.m()), S_OK);
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"DllGetClassObject:Create class factory entory."));
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"IOemCF::QueryInterface IID not supported."));
}

TEST(ClassFactory, CreateInstanceRefusalsAndLockServer) {
  Plugin p;
  IClassFactory* cf = nullptr;
  // A factory asked for IID_IUnknown counts as one live object and blocks unloading.
  ASSERT_EQ(GetClassObject(p.m(), kCLSID_Zev80ui, IID_IUnknown, reinterpret_cast<void**>(&cf)), S_OK);
  EXPECT_EQ(p.m().object_count, 1);
  EXPECT_EQ(CanUnloadNow(p.m()), S_FALSE);
  void* out = reinterpret_cast<void*>(1);
  // Any non-null outer unknown is refused as aggregation, and the out pointer is cleared.
  EXPECT_EQ(cf->CreateInstance(reinterpret_cast<IUnknown*>(cf), kIID_IPrintOemUI, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(cf->CreateInstance(nullptr, kIID_IPrintOemUI, nullptr), E_POINTER);
  EXPECT_EQ(cf->CreateInstance(nullptr, kIID_IPrintOemCommon, &out), E_NOINTERFACE);
  // Each refused CreateInstance destroys its new object, so only the factory is counted.
  EXPECT_EQ(p.m().object_count, 1);  // the refused object is gone again
  // The lock outlives the factory's last reference, which is why CanUnloadNow still answers
  // S_FALSE after the release.
  EXPECT_EQ(cf->LockServer(TRUE), S_OK);
  EXPECT_EQ(cf->Release(), 0u);
  EXPECT_EQ(CanUnloadNow(p.m()), S_FALSE);  // still locked
  IClassFactory* again = nullptr;
  ASSERT_EQ(GetClassObject(p.m(), kCLSID_Zev80ui, IID_IClassFactory, reinterpret_cast<void**>(&again)), S_OK);
  // The lock count is module-wide: a second factory can drop the lock the first one took, and only
  // then may the module unload.
  EXPECT_EQ(again->LockServer(FALSE), S_OK);
  again->Release();
  EXPECT_EQ(CanUnloadNow(p.m()), S_OK);
  EXPECT_TRUE(p.Logged(comm::DIAG_LEAVE, u"IOemCF:LockServer leave."));
}

TEST(PluginObject, QueryInterfaceAndCounts) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(CanUnloadNow(p.m()), S_FALSE);  // an object is alive
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(ui->QueryInterface(kIID_IPrintOemCommon, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ui->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
  IUnknown* unk = nullptr;
  ASSERT_EQ(ui->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
  // The object holds 2 references after the IUnknown query, so AddRef answers 3.
  EXPECT_EQ(ui->AddRef(), 3u);
  EXPECT_EQ(ui->Release(), 2u);
  EXPECT_EQ(unk->Release(), 1u);
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"IOemUI:Return pointer to IUnknown."));
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"IOemUI:Return pointer to IPrintOemUI."));
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"IOemUI::QueryInterface IID not supported."));
  // The last release destroys the object, and the module may unload again.
  EXPECT_EQ(ui->Release(), 0u);
  EXPECT_EQ(CanUnloadNow(p.m()), S_OK);
}

TEST(PluginObject, PublishDriverInterfaceHoldsOneReference) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
  Driver refusing;
  refusing.refuse = true;
  // A driver that refuses the interface makes the publish fail with E_FAIL.
  EXPECT_EQ(ui->PublishDriverInterface(&refusing), E_FAIL);
  Driver d;
  EXPECT_EQ(ui->PublishDriverInterface(&d), S_OK);
  EXPECT_EQ(d.refs, 2u);
  // Once an interface is held, a second publish neither queries nor AddRefs again. So queries
  // stays 1 and refs stays 2.
  EXPECT_EQ(ui->PublishDriverInterface(&d), S_OK);  // already held: not asked again
  EXPECT_EQ(d.queries, 1);
  EXPECT_EQ(d.refs, 2u);
  // Destroying the object gives back the one driver reference it held.
  ui->Release();
  EXPECT_EQ(d.refs, 1u);
  EXPECT_TRUE(p.Logged(comm::DIAG_LEAVE, u"IOemUI:PublishDriverInterface leave"));
}

TEST(PluginObject, GetInfoModes) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
  // One row per GetInfo call: mode, buffer size, whether the buffer and needed pointers are
  // passed, and the expected result, last error, needed value, written value and logged text. A
  // null text skips the log check.
  struct Case {
    DWORD mode;
    DWORD size;
    bool buffer, needed;
    HRESULT hr;
    DWORD error, needed_out, value;
    const char16_t* text;
  } cases[] = {
      {1, 4, true, true, S_OK, 0, 4, 0x4D534654, u"IOemUI::GetInfo() exit S_OK"},
      {3, 4, true, true, S_OK, 0, 4, 1, u"IOemUI::GetInfo() exit S_OK"},
      {2, 4, true, true, E_FAIL, ERROR_INVALID_PARAMETER, 99, 0,
       u"IOemUI::GetInfo() exit pcbNeeded is NULL! ERROR_INVALID_PARAMETER"},
      {1, 4, true, false, E_FAIL, ERROR_INVALID_PARAMETER, 99, 0, nullptr},
      {1, 2, true, true, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0,
       u"IOemUI::GetInfo() exit insufficient buffer!"},
      {3, 4, false, true, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0, nullptr},
      {4, 4, true, true, E_FAIL, ERROR_NOT_SUPPORTED, 0, 0, u"IOemUI::GetInfo() exit mode not supported."},
  };
  for (const Case& c : cases) {
    // 99 is a sentinel: rows that expect 99 check that needed was left untouched, as for mode 2
    // and for the null-needed row.
    DWORD value = 0, needed = 99;
    // Cleared first so that any error seen afterwards was set by this call.
    SetLastError(0);
    EXPECT_EQ(ui->GetInfo(c.mode, c.buffer ? &value : nullptr, c.size, c.needed ? &needed : nullptr), c.hr)
        << c.mode << " " << c.size;
    // The last error is checked only on failure; on success it may hold anything.
    if (c.hr != S_OK) {
      EXPECT_EQ(GetLastError(), c.error) << c.mode;
    }
    if (c.needed) {
      EXPECT_EQ(needed, c.needed_out) << c.mode;
    }
    // On every failure row the value stays 0, so nothing is written before the checks pass.
    EXPECT_EQ(value, c.value) << c.mode;
    if (c.text) {
      EXPECT_TRUE(p.LoggedAnywhere(c.text)) << c.mode;
    }
  }
  ui->Release();
}

TEST(PluginObject, QueryColorProfile) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
  char16_t buf[16];
  // Filled with 0x55 bytes, so any character written past the name shows up as something other
  // than 0x5555.
  std::memset(buf, 0x55, sizeof buf);
  ULONG size = 32;
  FLONG flags = 0;
  EXPECT_EQ(ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, buf, &size, &flags), S_OK);
  // The name is 14 characters plus the terminator: 15 characters, or 30 bytes. Yet the size stays
  // 32, so the call reports a fixed 32-byte requirement, not the bytes it wrote.
  EXPECT_EQ(std::u16string(buf), u"OEMPROFILE.icm");
  EXPECT_EQ(buf[15], 0x5555);  // 30 bytes written, not more
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(flags, 2u);
  // One byte short of 32: the call fails with ERROR_INSUFFICIENT_BUFFER and reports 32 as the size
  // needed.
  size = 31;
  SetLastError(0);
  EXPECT_EQ(ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, buf, &size, &flags), E_FAIL);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  size = 64;
  // A null buffer fails even when the size is large enough, and the required 32 is still reported.
  EXPECT_EQ(ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, nullptr, &size, &flags), E_FAIL);
  EXPECT_EQ(size, 32u);
  // A nonzero fifth argument is refused even with a valid buffer and size.
  EXPECT_EQ(ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 1, buf, &size, &flags), E_FAIL);
  ui->Release();
}

TEST(PluginObject, EventsAndMethodsTheFrameAnswersItself) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
  char16_t name[] = u"KorvaDelin";
  // Both events log their arguments, but only event 3 is answered with S_OK.
  EXPECT_EQ(ui->PrinterEvent(reinterpret_cast<PWSTR>(name), 3, 1, 0), S_OK);
  EXPECT_EQ(ui->PrinterEvent(reinterpret_cast<PWSTR>(name), 1, 0, 0), E_NOTIMPL);
  EXPECT_TRUE(p.Logged(comm::DIAG_DATA, u"PrinterName:KorvaDelin"));
  EXPECT_TRUE(p.Logged(comm::DIAG_DATA, u"DriverEvent:3"));
  EXPECT_TRUE(p.Logged(comm::DIAG_DATA, u"Flags:1"));

  char16_t driver[] = u"KorvaDelin", env[] = u"Windows x64", path[] = u"unidrv.dll",
           data[] = u"zev80.gpd", config[] = u"unidrvui.dll", help[] = u"unidrv.hlp";
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = reinterpret_cast<LPWSTR>(driver);
  info.pEnvironment = reinterpret_cast<LPWSTR>(env);
  info.pDriverPath = reinterpret_cast<LPWSTR>(path);
  info.pDataFile = reinterpret_cast<LPWSTR>(data);
  info.pConfigFile = reinterpret_cast<LPWSTR>(config);
  info.pHelpFile = reinterpret_cast<LPWSTR>(help);
  EXPECT_EQ(ui->DriverEvent(1, 3, reinterpret_cast<LPBYTE>(&info), 0), S_OK);
  // The first six lines are the two PrinterEvent calls. The rest come from DriverEvent: the level,
  // then the record's fields in order.
  const std::vector<std::u16string> want = {u"PrinterName:KorvaDelin", u"DriverEvent:3", u"Flags:1",
      u"PrinterName:KorvaDelin", u"DriverEvent:1", u"Flags:0", u"level:3", u"Version:3",
      u"Name:KorvaDelin", u"Environment:Windows x64", u"DriverPath:unidrv.dll",
      u"DataFile:zev80.gpd", u"ConfigFile:unidrvui.dll", u"HelpFile:unidrv.hlp"};
  EXPECT_EQ(p.log.Texts(comm::DIAG_DATA), want);
  EXPECT_EQ(ui->DriverEvent(1, 2, reinterpret_cast<LPBYTE>(&info), 0), S_OK);
  // A level-2 record ends at the config file, so nothing follows that line.
  EXPECT_EQ(p.log.Texts(comm::DIAG_DATA).back(), u"ConfigFile:unidrvui.dll");  // level 2 has no help file

  EXPECT_EQ(ui->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui->DeviceCapabilities(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui->UpgradePrinter(0, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui->FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
  EXPECT_EQ(ui->UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"OemUI:DevQueryPrintEx entry."));
  // A null parameter block fails inside hrOEMPropertyPage, which logs the invalid parameter.
  EXPECT_EQ(ui->CommonUIProp(3, nullptr), E_FAIL);
  EXPECT_TRUE(p.LoggedAnywhere(u"hrOEMPropertyPage() ERROR_INVALID_PARAMETER."));
  ui->Release();
}

// The spooler's driver records by level, as far as this test fills them: each is allocated
// at its own size, so a read past what the level holds is a fault the sanitizers report.
struct Level2Prefix {
  DWORD cVersion;
  LPWSTR pName, pEnvironment, pDriverPath, pDataFile, pConfigFile;
};
// Level 3 extends level 2 with the help file and three more texts.
struct Level3Prefix : Level2Prefix {
  LPWSTR pHelpFile, pDependentFiles, pMonitorName, pDefaultDataType;
};
struct Level4Record : Level3Prefix {
  LPWSTR pszzPreviousNames;
};
// Level 5 extends level 2 directly, so its first DWORD sits where level 3 keeps the help file
// pointer.
struct Level5Record : Level2Prefix {
  DWORD dwDriverAttributes, dwConfigVersion, dwDriverVersion;
};
// Level 6 extends level 4. The FILETIME is spelled as two DWORDs.
struct Level6Record : Level4Record {
  DWORD ftDriverDate[2];
  unsigned long long dwlDriverVersion;
  LPWSTR pszMfgName, pszOEMUrl, pszHardwareID, pszProvider;
};
struct Level8Record : Level6Record {
  LPWSTR pszPrintProcessor, pszVendorSetup, pszzColorProfiles, pszInfPath;
  DWORD dwPrinterDriverAttributes;
  LPWSTR pszzCoreDriverDependencies;
  DWORD ftMinInboxDriverVerDate[2];
  unsigned long long dwlMinInboxDriverVerVersion;
};

TEST(PluginObject, DriverEventReadsEachLevelByItsOwnLayout) {
  // Static, so the lambdas below, which capture nothing, can point at these strings.
  static char16_t name[] = u"KorvaDelin", env[] = u"Windows x64", path[] = u"unidrv.dll",
                  data[] = u"zev80.gpd", config[] = u"unidrvui.dll", help[] = u"unidrv.hlp";
  auto fill2 = [](Level2Prefix& r) {
    r.cVersion = 3;
    r.pName = reinterpret_cast<LPWSTR>(name);
    r.pEnvironment = reinterpret_cast<LPWSTR>(env);
    r.pDriverPath = reinterpret_cast<LPWSTR>(path);
    r.pDataFile = reinterpret_cast<LPWSTR>(data);
    r.pConfigFile = reinterpret_cast<LPWSTR>(config);
  };
  auto fill3 = [&](Level3Prefix& r) {
    fill2(r);
    r.pHelpFile = reinterpret_cast<LPWSTR>(help);
  };
  // Each record in a block of exactly its size.
  auto block = [](const auto& record) {
    // A heap block sized to the record exactly, so reading a field the level lacks runs off the
    // end.
    auto b = std::make_unique<unsigned char[]>(sizeof record);
    std::memcpy(b.get(), &record, sizeof record);
    return std::pair{std::move(b), sizeof record};
  };
  const std::vector<std::u16string> up_to_config = {
      u"Version:3", u"Name:KorvaDelin", u"Environment:Windows x64", u"DriverPath:unidrv.dll",
      u"DataFile:zev80.gpd", u"ConfigFile:unidrvui.dll"};
  std::vector<std::u16string> with_help = up_to_config;
  with_help.push_back(u"HelpFile:unidrv.hlp");

  DRIVER_INFO_1W r1{};
  r1.pName = reinterpret_cast<LPWSTR>(name);
  Level2Prefix r2{};
  fill2(r2);
  Level3Prefix r3{};
  fill3(r3);
  Level4Record r4{};
  fill3(r4);
  Level5Record r5{};
  fill2(r5);
  // If level 5 were read as level 3, this number would be taken for the help file pointer. The
  // expected log stops at the config file instead.
  r5.dwDriverAttributes = 0x1234;  // where level 3 has its help file: a number, not a text
  r5.dwConfigVersion = 0;
  r5.dwDriverVersion = 0x5678;
  Level6Record r6{};
  fill3(r6);
  Level8Record r8{};
  fill3(r8);
  // Levels 7, 9 and 0 get only a 4-byte block. The expected log is just the level line, so nothing
  // is read from it.
  const DWORD unknown = 0x1234;
  const struct {
    DWORD level;
    std::pair<std::unique_ptr<unsigned char[]>, size_t> record;
    std::vector<std::u16string> logged;  // after "level:%d"
  } cases[] = {
      {1, block(r1), {u"Name:KorvaDelin"}},
      {2, block(r2), up_to_config},
      {3, block(r3), with_help},
      {4, block(r4), with_help},
      {5, block(r5), up_to_config},
      {6, block(r6), with_help},
      {7, block(unknown), {}},
      {8, block(r8), with_help},
      {9, block(unknown), {}},
      {0, block(unknown), {}},
  };
  for (const auto& c : cases) {
    Plugin p;
    IPrintOemUI* ui = Create(p);
    p.log.events.clear();
    EXPECT_EQ(ui->DriverEvent(1, c.level, c.record.first.get(), 0), S_OK) << c.level;
    // Every call starts by logging its level, whatever the level is.
    std::vector<std::u16string> want = {u"level:" + platform::Utf8ToUtf16(std::to_string(c.level))};
    want.insert(want.end(), c.logged.begin(), c.logged.end());
    EXPECT_EQ(p.log.Texts(comm::DIAG_DATA), want) << "level " << c.level;
    ui->Release();
  }
}

// The core UI calls by slot number: each slot must reach the method of that position.
TEST(PluginObject, VtableSlotsInTheOrderTheCoreUiCalls) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
  // Reads the first pointer in the object as its vtable. Slots 0 to 2 belong to IUnknown, so the
  // plug-in's own methods start at slot 3.
  void** vtable = *reinterpret_cast<void***>(ui);
  using GetInfoFn = HRESULT(STDMETHODCALLTYPE*)(IPrintOemUI*, DWORD, PVOID, DWORD, PDWORD);
  DWORD value = 0, needed = 0;
  EXPECT_EQ(reinterpret_cast<GetInfoFn>(vtable[3])(ui, 1, &value, 4, &needed), S_OK);
  // The same value mode 1 answers through the normal interface call, which shows slot 3 is
  // GetInfo.
  EXPECT_EQ(value, 0x4D534654u);
  using DevModeFn = HRESULT(STDMETHODCALLTYPE*)(IPrintOemUI*, DWORD, POEMDMPARAM);
  OEMDMPARAM dm{};
  EXPECT_EQ(reinterpret_cast<DevModeFn>(vtable[4])(ui, 1, &dm), S_OK);
  // DevMode through slot 4 with mode 1 reports a buffer size of 616.
  EXPECT_EQ(dm.cbBufSize, 616u);
  // Every other slot through its own declared type (the way the core UI calls it; a call
  // through another type is undefined and on x86 unbalances the stack): each refuses or
  // answers E_NOTIMPL with null arguments, and logs its own name first.
  using Self = IPrintOemUI*;
  auto first_event = [&](int slot, auto call) {
    p.log.events.clear();
    call(vtable[slot]);
    // "<nothing>" stands in for an empty log, so a silent slot fails the comparison instead of
    // reading front() of an empty vector.
    return p.log.events.empty() ? std::u16string(u"<nothing>") : p.log.events.front().text;
  };
  using PublishFn = HRESULT(STDMETHODCALLTYPE*)(Self, IUnknown*);
  EXPECT_EQ(first_event(5, [&](void* f) { reinterpret_cast<PublishFn>(f)(ui, nullptr); }),
            u"IOemUI:PublishDriverInterface entry.");
  using CommonUIPropFn = HRESULT(STDMETHODCALLTYPE*)(Self, DWORD, POEMCUIPPARAM);
  EXPECT_EQ(first_event(6, [&](void* f) { reinterpret_cast<CommonUIPropFn>(f)(ui, 0, nullptr); }),
            u"IOemUI:CommonUIProp entry.");
  using SheetsFn = HRESULT(STDMETHODCALLTYPE*)(Self, PPROPSHEETUI_INFO, LPARAM);
  EXPECT_EQ(first_event(7, [&](void* f) { reinterpret_cast<SheetsFn>(f)(ui, nullptr, 0); }),
            u"IOemUI:DocumentPropertySheets entry.");
  EXPECT_EQ(first_event(8, [&](void* f) { reinterpret_cast<SheetsFn>(f)(ui, nullptr, 0); }),
            u"IOemUI:DevicePropertySheets entry.");
  using DevQueryPrintExFn =
      HRESULT(STDMETHODCALLTYPE*)(Self, POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID);
  EXPECT_EQ(first_event(9, [&](void* f) {
              reinterpret_cast<DevQueryPrintExFn>(f)(ui, nullptr, nullptr, nullptr, nullptr);
            }),
            u"OemUI:DevQueryPrintEx entry.");
  using DeviceCapabilitiesFn = HRESULT(STDMETHODCALLTYPE*)(Self, POEMUIOBJ, HANDLE, PWSTR, WORD,
                                                            PVOID, PDEVMODEW, PVOID, DWORD, DWORD*);
  EXPECT_EQ(first_event(10, [&](void* f) {
              reinterpret_cast<DeviceCapabilitiesFn>(f)(ui, nullptr, nullptr, nullptr, 0, nullptr,
                                                        nullptr, nullptr, 0, nullptr);
            }),
            u"IOemUI:DeviceCapabilities entry.");
  using UpgradePrinterFn = HRESULT(STDMETHODCALLTYPE*)(Self, DWORD, PBYTE);
  EXPECT_EQ(first_event(11, [&](void* f) { reinterpret_cast<UpgradePrinterFn>(f)(ui, 0, nullptr); }),
            u"IOemUI:UpgradePrinter entry.");
  using PrinterEventFn = HRESULT(STDMETHODCALLTYPE*)(Self, PWSTR, INT, DWORD, LPARAM);
  EXPECT_EQ(first_event(12, [&](void* f) { reinterpret_cast<PrinterEventFn>(f)(ui, nullptr, 0, 0, 0); }),
            u"IOemUI:PrinterEvent entry.");
  using DriverEventFn = HRESULT(STDMETHODCALLTYPE*)(Self, DWORD, DWORD, LPBYTE, LPARAM);
  // With level 13 and a null record, only the level line is logged, since an unknown level reads
  // nothing.
  EXPECT_EQ(first_event(13, [&](void* f) { reinterpret_cast<DriverEventFn>(f)(ui, 0, 13, nullptr, 0); }),
            u"level:13");
  using QueryColorProfileFn = HRESULT(STDMETHODCALLTYPE*)(Self, HANDLE, POEMUIOBJ, PDEVMODEW, PVOID,
                                                           ULONG, VOID*, ULONG*, FLONG*);
  EXPECT_EQ(first_event(14, [&](void* f) {
              // The nonzero fifth argument makes this a refused call with all pointers null, so
              // only the entry line matters.
              reinterpret_cast<QueryColorProfileFn>(f)(ui, nullptr, nullptr, nullptr, nullptr, 1,
                                                       nullptr, nullptr, nullptr);
            }),
            u"IOemUI:QueryColorProfile entry.");
  using FontInstallerDlgProcFn = HRESULT(STDMETHODCALLTYPE*)(Self, HWND, UINT, WPARAM, LPARAM);
  EXPECT_EQ(first_event(15, [&](void* f) {
              reinterpret_cast<FontInstallerDlgProcFn>(f)(ui, nullptr, 0, 0, 0);
            }),
            u"IOemUI:FontInstallerDlgProc entry.");
  using UpdateExternalFontsFn = HRESULT(STDMETHODCALLTYPE*)(Self, HANDLE, HANDLE, PWSTR);
  EXPECT_EQ(first_event(16, [&](void* f) {
              reinterpret_cast<UpdateExternalFontsFn>(f)(ui, nullptr, nullptr, nullptr);
            }),
            u"IOemUI:UpdateExternalFonts entry.");
  // Releases the object's last reference after all the direct slot calls.
  ui->Release();
}

}  // namespace
}  // namespace zev::oemui
