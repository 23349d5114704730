// The COM frame: factory and object refusals, reference and module counts, the answers
// the frame gives itself, and the vtable slots in the order the core UI calls them by.
#include "com.h"

#include <gtest/gtest.h>

#include <cstring>

#include "plugin_fixture.h"

namespace zev::oemui {
namespace {

using testing::Plugin;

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
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
  ULONG refs = 1;
  int queries = 0;
  bool refuse = false;
};

TEST(ClassFactory, RefusalsOfDllGetClassObject) {
  Plugin p;
  EXPECT_EQ(GetClassObject(p.m(), kCLSID_Zev80ui, IID_IClassFactory, nullptr), E_POINTER);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(GetClassObject(p.m(), kIID_IPrintOemUI, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(p.Logged(comm::DIAG_LEAVE, u"DllGetClassObject:Create class factory leave."));
  // A factory asked for an interface it lacks is destroyed again.
  EXPECT_EQ(GetClassObject(p.m(), kCLSID_Zev80ui, kIID_IPrintOemUI, &out), E_NOINTERFACE);
  EXPECT_EQ(p.m().object_count, 0);
  EXPECT_EQ(CanUnloadNow(p.m()), S_OK);
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"DllGetClassObject:Create class factory entory."));
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"IOemCF::QueryInterface IID not supported."));
}

TEST(ClassFactory, CreateInstanceRefusalsAndLockServer) {
  Plugin p;
  IClassFactory* cf = nullptr;
  ASSERT_EQ(GetClassObject(p.m(), kCLSID_Zev80ui, IID_IUnknown, reinterpret_cast<void**>(&cf)), S_OK);
  EXPECT_EQ(p.m().object_count, 1);
  EXPECT_EQ(CanUnloadNow(p.m()), S_FALSE);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(cf->CreateInstance(reinterpret_cast<IUnknown*>(cf), kIID_IPrintOemUI, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(cf->CreateInstance(nullptr, kIID_IPrintOemUI, nullptr), E_POINTER);
  EXPECT_EQ(cf->CreateInstance(nullptr, kIID_IPrintOemCommon, &out), E_NOINTERFACE);
  EXPECT_EQ(p.m().object_count, 1);  // the refused object is gone again
  EXPECT_EQ(cf->LockServer(TRUE), S_OK);
  EXPECT_EQ(cf->Release(), 0u);
  EXPECT_EQ(CanUnloadNow(p.m()), S_FALSE);  // still locked
  IClassFactory* again = nullptr;
  ASSERT_EQ(GetClassObject(p.m(), kCLSID_Zev80ui, IID_IClassFactory, reinterpret_cast<void**>(&again)), S_OK);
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
  EXPECT_EQ(ui->AddRef(), 3u);
  EXPECT_EQ(ui->Release(), 2u);
  EXPECT_EQ(unk->Release(), 1u);
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"IOemUI:Return pointer to IUnknown."));
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"IOemUI:Return pointer to IPrintOemUI."));
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"IOemUI::QueryInterface IID not supported."));
  EXPECT_EQ(ui->Release(), 0u);
  EXPECT_EQ(CanUnloadNow(p.m()), S_OK);
}

TEST(PluginObject, PublishDriverInterfaceHoldsOneReference) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
  Driver refusing;
  refusing.refuse = true;
  EXPECT_EQ(ui->PublishDriverInterface(&refusing), E_FAIL);
  Driver d;
  EXPECT_EQ(ui->PublishDriverInterface(&d), S_OK);
  EXPECT_EQ(d.refs, 2u);
  EXPECT_EQ(ui->PublishDriverInterface(&d), S_OK);  // already held: not asked again
  EXPECT_EQ(d.queries, 1);
  EXPECT_EQ(d.refs, 2u);
  ui->Release();
  EXPECT_EQ(d.refs, 1u);
  EXPECT_TRUE(p.Logged(comm::DIAG_LEAVE, u"IOemUI:PublishDriverInterface leave"));
}

TEST(PluginObject, GetInfoModes) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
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
    DWORD value = 0, needed = 99;
    SetLastError(0);
    EXPECT_EQ(ui->GetInfo(c.mode, c.buffer ? &value : nullptr, c.size, c.needed ? &needed : nullptr), c.hr)
        << c.mode << " " << c.size;
    if (c.hr != S_OK) {
      EXPECT_EQ(GetLastError(), c.error) << c.mode;
    }
    if (c.needed) {
      EXPECT_EQ(needed, c.needed_out) << c.mode;
    }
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
  std::memset(buf, 0x55, sizeof buf);
  ULONG size = 32;
  FLONG flags = 0;
  EXPECT_EQ(ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, buf, &size, &flags), S_OK);
  EXPECT_EQ(std::u16string(buf), u"OEMPROFILE.icm");
  EXPECT_EQ(buf[15], 0x5555);  // 30 bytes written, not more
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(flags, 2u);
  size = 31;
  SetLastError(0);
  EXPECT_EQ(ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, buf, &size, &flags), E_FAIL);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  size = 64;
  EXPECT_EQ(ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, nullptr, &size, &flags), E_FAIL);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 1, buf, &size, &flags), E_FAIL);
  ui->Release();
}

TEST(PluginObject, EventsAndMethodsTheFrameAnswersItself) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
  char16_t name[] = u"KorvaDelin";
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
  const std::vector<std::u16string> want = {u"PrinterName:KorvaDelin", u"DriverEvent:3", u"Flags:1",
      u"PrinterName:KorvaDelin", u"DriverEvent:1", u"Flags:0", u"level:3", u"Version:3",
      u"Name:KorvaDelin", u"Environment:Windows x64", u"DriverPath:unidrv.dll",
      u"DataFile:zev80.gpd", u"ConfigFile:unidrvui.dll", u"HelpFile:unidrv.hlp"};
  EXPECT_EQ(p.log.Texts(comm::DIAG_DATA), want);
  EXPECT_EQ(ui->DriverEvent(1, 2, reinterpret_cast<LPBYTE>(&info), 0), S_OK);
  EXPECT_EQ(p.log.Texts(comm::DIAG_DATA).back(), u"ConfigFile:unidrvui.dll");  // level 2 has no help file

  EXPECT_EQ(ui->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui->DeviceCapabilities(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui->UpgradePrinter(0, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui->FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
  EXPECT_EQ(ui->UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"OemUI:DevQueryPrintEx entry."));
  EXPECT_EQ(ui->CommonUIProp(3, nullptr), E_FAIL);
  EXPECT_TRUE(p.LoggedAnywhere(u"hrOEMPropertyPage() ERROR_INVALID_PARAMETER."));
  ui->Release();
}

// The core UI calls by slot number: each slot must reach the method of that position.
TEST(PluginObject, VtableSlotsInTheOrderTheCoreUiCalls) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
  void** vtable = *reinterpret_cast<void***>(ui);
  using GetInfoFn = HRESULT(STDMETHODCALLTYPE*)(IPrintOemUI*, DWORD, PVOID, DWORD, PDWORD);
  DWORD value = 0, needed = 0;
  EXPECT_EQ(reinterpret_cast<GetInfoFn>(vtable[3])(ui, 1, &value, 4, &needed), S_OK);
  EXPECT_EQ(value, 0x4D534654u);
  using DevModeFn = HRESULT(STDMETHODCALLTYPE*)(IPrintOemUI*, DWORD, POEMDMPARAM);
  OEMDMPARAM dm{};
  EXPECT_EQ(reinterpret_cast<DevModeFn>(vtable[4])(ui, 1, &dm), S_OK);
  EXPECT_EQ(dm.cbBufSize, 616u);
  // Slots 9 .. 16 log their own names; slot 13 (DriverEvent) logs its level.
  const std::pair<int, const char16_t*> named[] = {
      {9, u"OemUI:DevQueryPrintEx entry."}, {10, u"IOemUI:DeviceCapabilities entry."},
      {11, u"IOemUI:UpgradePrinter entry."}, {12, u"IOemUI:PrinterEvent entry."},
      {14, u"IOemUI:QueryColorProfile entry."}, {15, u"IOemUI:FontInstallerDlgProc entry."},
      {16, u"IOemUI:UpdateExternalFonts entry."}, {5, u"IOemUI:PublishDriverInterface entry."},
      {6, u"IOemUI:CommonUIProp entry."}, {7, u"IOemUI:DocumentPropertySheets entry."},
      {8, u"IOemUI:DevicePropertySheets entry."}};
  using AnyFn = HRESULT(STDMETHODCALLTYPE*)(IPrintOemUI*, uintptr_t, uintptr_t, uintptr_t,
                                            uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                            uintptr_t);
  for (const auto& [slot, text] : named) {
    p.log.events.clear();
    // Every argument zero: each method refuses or answers E_NOTIMPL without reading them.
    reinterpret_cast<AnyFn>(vtable[slot])(ui, slot == 14 ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_FALSE(p.log.events.empty()) << slot;
    EXPECT_EQ(p.log.events.front().text, text) << "slot " << slot;
  }
  ui->Release();
}

}  // namespace
}  // namespace zev::oemui
