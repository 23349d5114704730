// Discovery and the local transport on the real Windows spooler (run under Wine in CI):
// queues are installed with the printer's driver name, discovery must find and sort them,
// and the Standard TCP/IP port's HostName must reach the LAN record.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zev/comm/dispatch.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/local_port.h"
#include "zev/platform/spooler.h"
#include "zev/platform/testing/wine_spooler.h"

namespace zev::comm {
namespace {

using zev::platform::testing::kTcpPortsKey;

// The driver is installed once per suite. Queues a test adds are deleted in TearDown, and the fake
// log, system and sockets are handed to the objects under test.
class WineSpooler : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The install result is stored rather than asserted here, so each test fails with the error
    // code itself.
    driver_error_ = platform::testing::InstallTestDriver();
    driver_ok_ = driver_error_ == 0;
  }
  void TearDown() override {
    // Only queues that AddQueue installed are deleted; one that cannot be opened is left in place.
    for (const auto& name : added_) {
      HANDLE h = nullptr;
      PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &h, &d)) {
        DeletePrinter(h);
        ClosePrinter(h);
      }
    }
  }
  // Installs a queue; false (with the error) when the spooler refuses it.
  bool AddQueue(const std::wstring& name, const std::wstring& port, const std::wstring& driver,
                DWORD* error) {
    // The local strings keep writable buffers alive for the PRINTER_INFO_2W pointers while
    // AddPrinterW runs. Every queue uses winprint and RAW.
    std::wstring n = name, p = port, d = driver, proc = L"winprint", type = L"RAW";
    PRINTER_INFO_2W info{};
    info.pPrinterName = n.data();
    info.pPortName = p.data();
    info.pDriverName = d.data();
    info.pPrintProcessor = proc.data();
    info.pDatatype = type.data();
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!h) {
      *error = GetLastError();
      return false;
    }
    // The handle is closed at once, and the name is kept for TearDown only after a successful add.
    ClosePrinter(h);
    added_.push_back(name);
    return true;
  }
  static void SetHostName(const std::wstring& port, const std::wstring& host) {
    HKEY key = nullptr;
    // The port name is appended to kTcpPortsKey, and the key is created if it is absent; HostName
    // is the value the LAN lookup below reads.
    const std::wstring path = std::wstring(kTcpPortsKey) + port;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"HostName", 0, REG_SZ, reinterpret_cast<const BYTE*>(host.c_str()),
                   static_cast<DWORD>((host.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }

  static inline bool driver_ok_ = false;
  static inline DWORD driver_error_ = 0;
  std::vector<std::wstring> added_;
  platform::testing::FakeEventLog log;
  platform::testing::FakeSystem sys;
  platform::testing::FakeSockets socks;
};

const PrinterConnection* Find(const PrinterList& list, std::u16string_view name) {
  // Searches the first count records by name and returns null when none matches.
  for (uint16_t i = 0; i < list.count; ++i)
    if (list.records[i].Name() == name) return &list.records[i];
  return nullptr;
}

TEST_F(WineSpooler, DiscoveryFindsAndSortsTheDriversQueues) {
  ASSERT_TRUE(driver_ok_) << "AddPrinterDriverW failed with " << driver_error_;
  struct Queue {
    const wchar_t* name;
    const wchar_t* port;
    const wchar_t* driver;
  } queues[] = {
      {L"ZevWine Com", L"COM3:", L"KorvaDelin"},
      {L"ZevWine Lpt", L"LPT1:", L"KorvaDelin"},
      {L"ZevWine File", L"FILE:", L"KorvaDelin"},
  };
  for (const auto& q : queues) {
    DWORD error = 0;
    ASSERT_TRUE(AddQueue(q.name, q.port, q.driver, &error)) << "AddPrinterW " << error;
  }
  // A network port needs a port the spooler knows; where Wine refuses one, the LAN branch is
  // still covered by the registry lookup below.
  SetHostName(L"IP_10.0.0.5", L"10.0.0.5");
  DWORD lan_error = 0;
  // Whether this succeeds decides, further down, which LAN checks run.
  const bool lan = AddQueue(L"ZevWine Net", L"IP_10.0.0.5", L"KorvaDelin", &lan_error);

  platform::testing::FakeLocalPort port;
  Zev80uiComm comm({log, sys, socks, platform::NativeSpooler(), port});
  // Fills printer_table with the queues split into COM, LPT and LAN lists. The FILE: queue lands
  // in none of them and is logged under DIAG_PORT_FILE.
  comm.GetPrinterName();
  const PrinterTable& t = comm.printer_table;
  const PrinterConnection* com = Find(t.com, u"ZevWine Com");
  ASSERT_TRUE(com);
  EXPECT_EQ(com->Port(), u"COM3:");
  EXPECT_EQ(com->Host(), u"");
  const PrinterConnection* lpt = Find(t.lpt, u"ZevWine Lpt");
  ASSERT_TRUE(lpt);
  EXPECT_EQ(lpt->Port(), u"LPT1:");
  EXPECT_FALSE(Find(t.com, u"ZevWine File") || Find(t.lpt, u"ZevWine File") ||
               Find(t.lan, u"ZevWine File"));
  const auto files = log.Texts(DIAG_PORT_FILE);
  EXPECT_NE(std::find(files.begin(), files.end(), u"FILE(not entry) Port:FILE:  Name:ZevWine File"),
            files.end());
  const auto details = log.Texts(DIAG_DETAIL);
  // Each queue found is logged under DIAG_DETAIL with its driver, port and name.
  EXPECT_NE(std::find(details.begin(), details.end(), u"Driver:KorvaDelin  Port:COM3:  Name:ZevWine Com"),
            details.end());
  if (lan) {
    const PrinterConnection* net = Find(t.lan, u"ZevWine Net");
    ASSERT_TRUE(net);
    EXPECT_EQ(net->Host(), u"10.0.0.5");
  } else {
    std::printf("note: Wine refused a queue on the port IP_10.0.0.5 (error %lu)\n", lan_error);
  }

  char16_t host[kFieldChars];
  // LookupHostName returns 0 and fills the buffer when the port key exists. Otherwise it returns
  // ERROR_FILE_NOT_FOUND and leaves the buffer empty.
  EXPECT_EQ(comm.discovery.LookupHostName(u"IP_10.0.0.5", host), 0);
  EXPECT_EQ(PrinterConnection::View(host), u"10.0.0.5");
  EXPECT_EQ(comm.discovery.LookupHostName(u"IP_10.9.9.9", host), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(host[0], 0);
}

TEST_F(WineSpooler, TheLocalPortNeedsTheMonitorEntryPoint) {
  ASSERT_TRUE(driver_ok_);
  DWORD error = 0;
  // The queue takes the driver's name on COM4:, so NaviComm finds a COM entry to send through.
  ASSERT_TRUE(AddQueue(L"KorvaDelin", L"COM4:", L"KorvaDelin", &error)) << error;
  NaviComm navi({log, sys, socks, platform::NativeSpooler(), platform::NativeLocalPortMonitor()});
  navi.GetPrinterName();
  ASSERT_FALSE(navi.printer_table.com.empty());
  uint8_t reply[200];
  // The scan request goes through the native local port monitor into a 200-byte reply. The result
  // must be 0 even when the monitor fails to start, and the logged errors are checked instead.
  EXPECT_EQ(navi.PortSendRecieve(10, 200, Bytes(kWifiScanRequest), reply, 2), 0);
  // Windows' localspl.dll exports InitializePrintMonitor2; Wine's does not.
  const auto errors = log.Texts(DIAG_ERROR);
  ASSERT_FALSE(errors.empty());
  std::printf("local port: first error \"%s\", init failure %d\n",
              std::string(errors.front().begin(), errors.front().end()).c_str(),
              static_cast<int>(navi.last_init_failure()));
  // The first and last error texts are pinned only for a GetProcAddress failure; any other failure
  // is just printed.
  if (navi.last_init_failure() == MonitorInitFailure::GetProcAddress) {
    EXPECT_EQ(errors.front(), u"GetProcAddress() Error!");
    EXPECT_EQ(errors.back(), u"Module Initialize Error!");
  }
  // After the call, whatever its outcome, the port must not be left busy.
  EXPECT_FALSE(navi.busy());
}

}  // namespace
}  // namespace zev::comm
