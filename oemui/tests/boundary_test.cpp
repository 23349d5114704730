// No exception leaves the plug-in: a failure thrown inside any COM method, item callback or
// page procedure is reported as an exception event and answered with the call's failure value,
// and references handed out before the throw are taken back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "boundary.h"
#include "com.h"
#include "items.h"
#include "plugin_fixture.h"

namespace zev::oemui {
namespace {

using testing::Plugin;

// The exception reports logged, as their attached place texts ("File=com.cpp: Line=12").
std::vector<std::string> Reports(const Plugin& p) {
  std::vector<std::string> out;
  for (const auto& e : p.log.events)
    if (e.id == comm::DIAG_EXCEPTION && e.text == u"例外エラー発生") out.push_back(e.data);
  return out;
}

bool ReportedFrom(const Plugin& p, const std::string& file) {
  for (const std::string& r : Reports(p))
    if (r.rfind("File=" + file + ": Line=", 0) == 0) return true;
  return false;
}

IPrintOemUI* Create(Plugin& p) {
  IClassFactory* cf = nullptr;
  EXPECT_EQ(GetClassObject(p.m(), kCLSID_Zev80ui, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
  IPrintOemUI* ui = nullptr;
  EXPECT_EQ(cf->CreateInstance(nullptr, kIID_IPrintOemUI, reinterpret_cast<void**>(&ui)), S_OK);
  cf->Release();
  return ui;
}

TEST(Boundary, EveryMethodAnswersFailureWhenItsFirstStepThrows) {
  char16_t name[] = u"KorvaDelin";
  DWORD value = 0, needed = 0;
  OEMDMPARAM dm{};
  OEMCUIPPARAM cuip{};
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = 0x0100;
  ULONG size = 32;
  char16_t profile[16];
  FLONG flags = 0;
  void* out = nullptr;
  const std::pair<const char*, std::function<HRESULT(IPrintOemUI*)>> methods[] = {
      {"QueryInterface", [&](IPrintOemUI* ui) { return ui->QueryInterface(IID_IUnknown, &out); }},
      {"GetInfo", [&](IPrintOemUI* ui) { return ui->GetInfo(1, &value, 4, &needed); }},
      {"DevMode", [&](IPrintOemUI* ui) { return ui->DevMode(OEMDM_SIZE, &dm); }},
      {"PublishDriverInterface", [&](IPrintOemUI* ui) { return ui->PublishDriverInterface(nullptr); }},
      {"CommonUIProp", [&](IPrintOemUI* ui) { return ui->CommonUIProp(OEMCUIP_DOCPROP, &cuip); }},
      {"DocumentPropertySheets", [&](IPrintOemUI* ui) { return ui->DocumentPropertySheets(&info, 0); }},
      {"DevicePropertySheets", [&](IPrintOemUI* ui) { return ui->DevicePropertySheets(&info, 0); }},
      {"DevQueryPrintEx", [&](IPrintOemUI* ui) { return ui->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr); }},
      {"DeviceCapabilities", [&](IPrintOemUI* ui) {
         return ui->DeviceCapabilities(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr);
       }},
      {"UpgradePrinter", [&](IPrintOemUI* ui) { return ui->UpgradePrinter(0, nullptr); }},
      {"PrinterEvent", [&](IPrintOemUI* ui) { return ui->PrinterEvent(reinterpret_cast<PWSTR>(name), 3, 0, 0); }},
      {"DriverEvent", [&](IPrintOemUI* ui) { return ui->DriverEvent(1, 1, nullptr, 0); }},
      {"QueryColorProfile", [&](IPrintOemUI* ui) {
         return ui->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, profile, &size, &flags);
       }},
      {"FontInstallerDlgProc", [&](IPrintOemUI* ui) { return ui->FontInstallerDlgProc(nullptr, 0, 0, 0); }},
      {"UpdateExternalFonts", [&](IPrintOemUI* ui) { return ui->UpdateExternalFonts(nullptr, nullptr, nullptr); }},
  };
  for (const auto& [method, call] : methods) {
    Plugin p;
    IPrintOemUI* ui = Create(p);
    out = reinterpret_cast<void*>(1);
    p.faults.ThrowAt(1);
    EXPECT_EQ(call(ui), E_FAIL) << method;
    if (std::string(method) == "QueryInterface") {
      EXPECT_EQ(out, nullptr);  // the out pointer is cleared
    }
    EXPECT_TRUE(ReportedFrom(p, "com.cpp")) << method;
    EXPECT_EQ(ui->Release(), 0u) << method << ": the throw left a reference behind";
    EXPECT_EQ(CanUnloadNow(p.m()), S_OK) << method;
  }
}

// Creating the factory and the object, using and releasing them, as the spooler does; whether
// every call answered its result, and the most objects and locks alive at once on the way.
struct Lifecycle {
  bool all_ok = true;
  long peak_objects = 0, peak_locks = 0;
};
Lifecycle CreateUseRelease(Plugin& p, int at) {
  Lifecycle l;
  const auto seen = [&] {
    l.peak_objects = std::max(l.peak_objects, p.m().object_count.load());
    l.peak_locks = std::max(l.peak_locks, p.m().lock_count.load());
  };
  IClassFactory* cf = nullptr;
  const HRESULT got = GetClassObject(p.m(), kCLSID_Zev80ui, IID_IClassFactory, reinterpret_cast<void**>(&cf));
  EXPECT_TRUE(got == S_OK || got == E_FAIL) << at;
  EXPECT_EQ(got == S_OK, cf != nullptr) << at;
  l.all_ok = got == S_OK;
  seen();
  if (cf) {
    cf->LockServer(TRUE);
    seen();
    IPrintOemUI* ui = nullptr;
    const HRESULT hr = cf->CreateInstance(nullptr, kIID_IPrintOemUI, reinterpret_cast<void**>(&ui));
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << at;
    EXPECT_EQ(hr == S_OK, ui != nullptr) << at;
    l.all_ok = l.all_ok && hr == S_OK;
    seen();
    if (ui) {
      IUnknown* unk = nullptr;
      if (ui->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)) == S_OK) {
        EXPECT_EQ(unk->Release(), 1u) << at << ": the object held two references";
      } else {
        EXPECT_EQ(unk, nullptr) << at;
        l.all_ok = false;
      }
      EXPECT_EQ(ui->Release(), 0u) << at;
    }
    cf->LockServer(FALSE);
    EXPECT_EQ(cf->Release(), 0u) << at;
  }
  EXPECT_EQ(p.m().object_count, 0) << at;
  EXPECT_EQ(p.m().lock_count, 0) << at;
  return l;
}

// Wherever the throw comes, creating and releasing the factory and the object leaves no
// object alive and no lock held, and every call answers either its result or failure. The
// sweep covers every report of a run without a throw, the last one included, and one past it.
TEST(Boundary, AThrowAnywhereInCreationLeaksNothing) {
  int events = 0;
  {
    Plugin p;
    const Lifecycle clean = CreateUseRelease(p, 0);
    events = p.faults.reports;
    EXPECT_TRUE(clean.all_ok);
    EXPECT_EQ(clean.peak_objects, 2) << "the factory and the object were alive together";
    EXPECT_EQ(clean.peak_locks, 1);
  }
  ASSERT_GT(events, 0);
  for (int at = 1; at <= events + 1; ++at) {
    Plugin p;
    p.faults.ThrowAt(at);
    const Lifecycle l = CreateUseRelease(p, at);
    if (at <= events) {
      EXPECT_EQ(p.faults.thrown, 1) << at << (at == events ? " (the last report)" : "");
      EXPECT_FALSE(Reports(p).empty()) << at << ": the throw was reported";
    } else {
      EXPECT_EQ(p.faults.thrown, 0) << "past the last report nothing throws";
      EXPECT_TRUE(l.all_ok);
      EXPECT_EQ(l.peak_objects, 2);
    }
  }
}

TEST(Boundary, ADriverInterfaceTakenBeforeTheThrowIsGivenBack) {
  struct Driver final : IPrintOemDriverUI {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
      *ppv = this;
      Count(++refs);
      if (on_taken) on_taken();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Count(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
    ULONG Count(ULONG n) {
      peak = std::max(peak, n);
      return n;
    }
    ULONG refs = 1, peak = 1;
    std::function<void()> on_taken;
  } driver;
  Plugin p;
  IPrintOemUI* ui = Create(p);
  // The first report after the interface is taken throws, wherever the call's log lines stand.
  driver.on_taken = [&] { p.faults.ThrowAt(1); };
  EXPECT_EQ(ui->PublishDriverInterface(&driver), E_FAIL);
  EXPECT_EQ(p.faults.thrown, 1);
  EXPECT_EQ(driver.peak, 2u) << "the interface was taken before the throw";
  EXPECT_EQ(driver.refs, 1u) << "and given back";
  driver.on_taken = nullptr;
  EXPECT_EQ(ui->PublishDriverInterface(&driver), S_OK);  // asked again, not taken as held
  EXPECT_EQ(driver.refs, 2u);
  ui->Release();
  EXPECT_EQ(driver.refs, 1u);
}

// A throw in the middle of building the items, and in each callback reason.
TEST(Boundary, ItemPagesAndCallbacksAnswerFailure) {
  for (DWORD mode : {OEMCUIP_DOCPROP, OEMCUIP_PRNPROP}) {
    Plugin p;
    p.Base("[PaperList]\nPaperCount=2\n");
    IPrintOemUI* ui = Create(p);
    OEMDEV dm{};
    DEVMODEW pub{};
    OEMCUIPPARAM param{};
    param.cbSize = sizeof param;
    param.hOEMHeap = &p.arena;
    param.pOEMDM = &dm;
    param.pPublicDM = &pub;
    ASSERT_EQ(ui->CommonUIProp(mode, &param), S_OK);
    std::vector<OPTITEM> items(param.cOEMOptItems);
    param.pOEMOptItems = items.data();
    p.faults.ThrowAt(8);  // within the fill phase, past hrReadConfig's first lines
    EXPECT_EQ(ui->CommonUIProp(mode, &param), E_FAIL) << mode;
    EXPECT_TRUE(ReportedFrom(p, "com.cpp")) << mode;
    ASSERT_EQ(ui->CommonUIProp(mode, &param), S_OK) << mode;
    for (WORD reason : {CPSUICB_REASON_SEL_CHANGED, CPSUICB_REASON_APPLYNOW, CPSUICB_REASON_SETACTIVE,
                        CPSUICB_REASON_KILLACTIVE}) {
      if (mode == OEMCUIP_PRNPROP) items[4].Sel = 1;  // a change, so that SEL_CHANGED answers one
      CPSUICBPARAM cb{};
      cb.cbSize = sizeof cb;
      cb.Reason = reason;
      p.log.events.clear();
      p.faults.ThrowAt(2);  // past the entry line, inside the reason's work
      EXPECT_EQ(param.OEMCUIPCallback(&cb, &param), CPSUICB_ACTION_NONE) << mode << " " << reason;
      EXPECT_TRUE(ReportedFrom(p, "items.cpp")) << mode << " " << reason;
    }
    ui->Release();
  }
}

// Without the module the fill phase left in pOEMUserData a callback does nothing at all.
TEST(Boundary, CallbacksWithoutTheirModuleDoNothing) {
  for (DWORD mode : {OEMCUIP_DOCPROP, OEMCUIP_PRNPROP}) {
    Plugin p;
    p.Base("[PaperList]\nPaperCount=2\n");
    OEMDEV dm{};
    OEMCUIPPARAM param{};
    param.cbSize = sizeof param;
    param.hOEMHeap = &p.arena;
    param.pOEMDM = &dm;
    ASSERT_EQ(hrOEMPropertyPage(p.m(), mode, &param), S_OK);
    std::vector<OPTITEM> items(param.cOEMOptItems);
    param.pOEMOptItems = items.data();
    ASSERT_EQ(hrOEMPropertyPage(p.m(), mode, &param), S_OK);
    ASSERT_EQ(param.pOEMUserData, &p.m());
    param.pOEMUserData = nullptr;
    items[mode == OEMCUIP_DOCPROP ? 8 : 4].Sel = 1;
    const int writes = p.profiles.writes;
    p.log.events.clear();
    for (WORD reason : {CPSUICB_REASON_SEL_CHANGED, CPSUICB_REASON_APPLYNOW, CPSUICB_REASON_SETACTIVE,
                        CPSUICB_REASON_KILLACTIVE}) {
      CPSUICBPARAM cb{};
      cb.cbSize = sizeof cb;
      cb.Reason = reason;
      EXPECT_EQ(param.OEMCUIPCallback(&cb, &param), CPSUICB_ACTION_NONE) << mode << " " << reason;
    }
    EXPECT_EQ(p.profiles.writes, writes) << mode;
    EXPECT_TRUE(p.log.events.empty()) << mode;
    EXPECT_EQ(p.s().PaperNo, 0) << mode;
    EXPECT_EQ(dm.dmSize, 0u) << mode;
    EXPECT_TRUE(p.sockets.sent.empty()) << mode;
  }
}

// When not even the exception can be reported, the failure answer still goes out.
TEST(Boundary, AReportThatCannotBeMadeIsDropped) {
  Plugin p;
  IPrintOemUI* ui = Create(p);
  p.faults.throw_always = true;  // the line below, then the report itself
  EXPECT_EQ(Guarded(&p.m(), 7, [&]() -> int {
              p.m().diag().WriteDiagEvent(comm::DIAG_DATA, u"x");
              return 0;
            }),
            7);
  EXPECT_EQ(ui->AddRef(), 2u);  // counts keep counting while the log fails
  EXPECT_EQ(ui->Release(), 1u);
  p.faults.throw_always = false;
  EXPECT_TRUE(Reports(p).empty());
  EXPECT_EQ(ui->Release(), 0u);
}

}  // namespace
}  // namespace zev::oemui
