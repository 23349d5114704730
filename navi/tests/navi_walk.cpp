// The navigator's whole progression on the headless backend against this machine's own
// printing system: the printer's queue found through CUPS, the exchanges over its local
// line, the registration scripts run by the shell.
//   navi_walk PROGRAM_FOLDER SSID KEY
// Start-up (with its scan), the network SSID picked from the list, KEY typed, DHCP chosen,
// connect, then add printer. Prints each step, the messages shown and the controls; exits 0
// when the printer was connected and registered, 1 otherwise.
#include <cstdio>
#include <string>

#include "zev/comm/dispatch.h"
#include "zev/navi/navi_dlg.h"
#include "zev/platform/language.h"
#include "zev/platform/script_host.h"
#include "zev/platform/system.h"
#include "zev/platform/text.h"
#include "zev/resources/navi_ids.h"
#include "zev/resources/strings.h"
#include "zev/ui/application.h"
#include "zev/ui/headless.h"

namespace {

using zev::platform::Utf16ToUtf8;
using zev::platform::Utf8ToUtf16;
namespace res = zev::resources;

std::string Text(uint32_t id) {
  const auto t = res::BuiltinStrings(res::Module::Navi).Load(id);
  return t ? Utf16ToUtf8(*t) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: navi_walk PROGRAM_FOLDER SSID KEY\n");
    return 2;
  }
  std::u16string folder = Utf8ToUtf16(argv[1]);
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  const std::u16string ssid = Utf8ToUtf16(argv[2]);
  const std::u16string key = Utf8ToUtf16(argv[3]);

  zev::comm::NaviComm comm(zev::comm::CommPlatform::Native());
  zev::navi::NaviPlatform platform{comm, zev::platform::NativeSystem(), zev::platform::NativeLanguageSource(),
                                   zev::platform::NativeScriptHost(), 60 * 1000};
  zev::ui::HeadlessBackend hb(res::ResImage::FromStatic(res::BuiltinRes(res::Module::Navi)));
  zev::ui::Application app(hb);
  zev::navi::CRuroruViroDlg dialog(app, platform, folder);

  size_t shown = 0;
  auto messages = [&] {
    std::vector<std::string> out;
    for (; shown < hb.message_boxes.size(); ++shown) {
      out.push_back(Utf16ToUtf8(hb.message_boxes[shown].text));
      std::printf("  message: %s\n", out.back().c_str());
    }
    return out;
  };
  auto fail = [&](const char* what) {
    std::printf("FAIL %s\n%s\n", what, hb.Describe(dialog.hwnd()).c_str());
    return 1;
  };
  auto step = [](const char* what) { std::printf("%s\n", what); };

  step("start-up and scan");
  if (!dialog.Create()) return fail("the dialog was not created");
  if (!messages().empty()) return fail("start-up showed a message");
  const auto rows = hb.Items(dialog.hwnd(), IDC_NETWORK_LIST);
  int row = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::printf("  row %zu: %s\n", i, Utf16ToUtf8(rows[i]).c_str());
    if (row < 0 && rows[i].compare(0, ssid.size() + 1, ssid + u" ") == 0) row = static_cast<int>(i);
  }
  if (row < 0) return fail("the network is not in the list");

  step("pick the network, type the key, choose DHCP");
  if (!hb.FocusControl(dialog.hwnd(), IDC_NETWORK_LIST) || !hb.SelectItem(dialog.hwnd(), IDC_NETWORK_LIST, row) ||
      !hb.Type(dialog.hwnd(), IDC_SECURITY_KEY, key) || !hb.SelectItem(dialog.hwnd(), IDC_ADDRESS_MODE, 0))
    return fail("a control did not take the input");
  if (dialog.ref().Item(IDC_SSID).Text() != ssid) return fail("the SSID field does not hold the network");

  step("connect");
  if (!hb.Click(dialog.hwnd(), IDC_CONNECT)) return fail("connect is not open");
  if (messages() != std::vector<std::string>{Text(IDS_WIFI_CONNECTED)}) return fail("the connect failed");
  std::printf("  address: %s, port name: %s\n", Utf16ToUtf8(dialog.ref().Item(IDC_IP_ADDRESS).Text()).c_str(),
              Utf16ToUtf8(dialog.ref().Item(IDC_PORT_NAME).Text()).c_str());

  step("add printer");
  if (!hb.Click(dialog.hwnd(), IDC_ADD_PRINTER)) return fail("add printer is not open");
  if (messages() != std::vector<std::string>{Text(IDS_PRINTER_ADDED)}) {
    std::printf("  %s\n", dialog.registration().last_problem().c_str());
    return fail("the printer was not added");
  }
  if (!hb.complaints.empty()) return fail("the backend complained");
  step("done");
  return 0;
}
