// The navigator's real dialog in a chosen step, for screenshots under Wine:
//   navi_shots STEP PRINTER_ADDRESS LIBRARY_FOLDER
// STEP: start, scanned (a network picked, key typed, DHCP), connected, admin, noprinter,
// unprotected (administrator mode, "add printer" with a script copy that Users may change) and
// longfolder (the same with a script folder whose path leaves no room for any port name).
// The printer's local line is a stand-in that hands every command to the simulated printer
// at PRINTER_ADDRESS:9100 and its answer back, so the rows and the address come from it. The
// resource library of the user's language is loaded from LIBRARY_FOLDER. Message boxes close
// by themselves after a moment (except in noprinter, unprotected and longfolder, whose box is
// the picture); "ready" is
// printed when the step is shown, and the dialog stays until the process is ended.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "zev/comm/dispatch.h"
#include "zev/comm/protocol.h"
#include "zev/navi/navi_dlg.h"
#include "zev/platform/language.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_script_host.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/text.h"
#include "zev/resources/navi_ids.h"
#include "zev/ui/application.h"
#include "zev/ui/resource_library.h"
#include "zev/ui/win32.h"

// After our headers: the window system's macros (LoadLibrary, CreateFile ...) would rename
// the members of our interfaces.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <commctrl.h>

namespace {

using zev::platform::testing::FakeLocalPort;

// One exchange with the simulated printer: the command, then up to `want` reply bytes.
std::string AskPrinter(const std::string& address, const std::string& command, size_t want) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return {};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9100);
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  std::string reply;
  DWORD timeout = 3000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      send(s, command.data(), static_cast<int>(command.size()), 0) == static_cast<int>(command.size())) {
    char buf[512];
    while (reply.size() < want) {
      const int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      reply.append(buf, static_cast<size_t>(n));
    }
  }
  closesocket(s);
  return reply;
}

HWND H(zev::ui::Hwnd h) { return reinterpret_cast<HWND>(h); }

void Command(HWND dialog, int id, int code) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The visible message box among a thread's windows: a dialog without the network list.
BOOL CALLBACK FindMessageBox(HWND w, LPARAM found) {
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  if (std::wstring(cls) == L"#32770" && !GetDlgItem(w, IDC_NETWORK_LIST) && IsWindowVisible(w))
    *reinterpret_cast<HWND*>(found) = w;
  return TRUE;
}

// Closes the message boxes of the thread after a moment, so that the steps go on.
void CloseMessageBoxes(DWORD thread) {
  for (;;) {
    Sleep(1200);
    HWND box = nullptr;
    EnumThreadWindows(thread, FindMessageBox, reinterpret_cast<LPARAM>(&box));
    if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: navi_shots start|scanned|connected|admin|noprinter|unprotected|longfolder ADDRESS "
                 "LIBRARY_FOLDER\n");
    return 2;
  }
  const std::string step = argv[1], address = argv[2];
  std::u16string folder = zev::platform::Utf8ToUtf16(argv[3]);
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);

  zev::platform::testing::FakeEventLog log;
  zev::platform::testing::FakeSockets sockets;
  zev::platform::testing::FakeSpooler spooler;
  FakeLocalPort port;
  zev::platform::testing::FakeScriptHost scripts;
  if (step != "noprinter") spooler.AddQueue(u"KorvaDelin", u"COM3:");
  const bool refusal = step == "unprotected" || step == "longfolder";
  if (refusal) {
    // The registration's world, as far as it gets before it refuses.
    // A long folder as an administrator may have moved it, its levels named in words.
    std::u16string profile = u"C:\\ProgramData";
    while (step == "longfolder" && profile.size() < 220) profile += u"\\Shared data of the reading room";
    scripts.env[u"ALLUSERSPROFILE"] = profile;
    scripts.env[u"TEMP"] = u"C:\\Temp";
    scripts.env[u"PSModulePath"] = u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\Modules";
    scripts.AddFile(u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe");
    scripts.AddFolder(u"C:\\Temp");
    for (std::u16string_view s : zev::navi::DeliveredScripts(zev::platform::PathStyle::Windows))
      scripts.AddFile(folder + std::u16string(s));
    zev::platform::AccessList users_may_change = zev::platform::testing::FakeScriptHost::InstallerAccessList();
    users_may_change.entries.push_back({true, false, 0x1301bf, u"S-1-5-32-545"});
    scripts.access_lists[u"C:\\ProgramData\\TOVRA\\ZEV\\AddPrinterPort.bat"] = users_may_change;
  }
  port.on_write = [&](const std::string& bytes) {
    size_t want = 0;
    if (bytes == zev::comm::kWifiScanRequest) want = zev::comm::kWifiScanReplySize;
    else if (bytes.size() != zev::comm::kNetResetWifi.size()) want = zev::comm::kNetSettingsReplySize;
    if (want) port.Script({{FakeLocalPort::Read::Data, AskPrinter(address, bytes, want)}});
  };
  zev::comm::NaviComm comm({log, zev::platform::NativeSystem(), sockets, spooler, port});
  zev::navi::NaviPlatform platform{comm, zev::platform::NativeSystem(), zev::platform::NativeLanguageSource(),
                                   scripts};

  zev::ui::Application app(zev::ui::Win32Backend());
  zev::ui::SelectResourceLibrary(app, folder, u"ZEVNavi",
                                 zev::platform::PrimaryUiLanguage(zev::platform::NativeLanguageSource()));
  INITCOMMONCONTROLSEX icc{sizeof icc, 0xFF};
  InitCommonControlsEx(&icc);
  if (step != "noprinter" && !refusal) {
    std::thread(CloseMessageBoxes, GetCurrentThreadId()).detach();
  }
  zev::navi::CRuroruViroDlg dialog(app, platform, folder);
  if (!dialog.Create()) return 1;
  HWND d = H(dialog.hwnd());
  ShowWindow(d, SW_SHOW);

  if (step == "scanned" || step == "connected") {
    SetFocus(GetDlgItem(d, IDC_NETWORK_LIST));
    // The row of the network with a key ("ABC"), as a person would pick it.
    const LRESULT row = SendDlgItemMessageW(d, IDC_NETWORK_LIST, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(L"ABC"));
    SendDlgItemMessageW(d, IDC_NETWORK_LIST, LB_SETCURSEL, row == LB_ERR ? 0 : row, 0);
    Command(d, IDC_NETWORK_LIST, LBN_SELCHANGE);
    SetDlgItemTextW(d, IDC_SECURITY_KEY, L"secretkey");
    SendDlgItemMessageW(d, IDC_ADDRESS_MODE, CB_SETCURSEL, 0, 0);
    Command(d, IDC_ADDRESS_MODE, CBN_SELCHANGE);
  }
  if (step == "connected") Command(d, IDC_CONNECT, BN_CLICKED);
  if (step == "admin" || refusal) {
    CheckDlgButton(d, IDC_ADMIN_MODE, BST_CHECKED);
    Command(d, IDC_ADMIN_MODE, BN_CLICKED);
    SetFocus(GetDlgItem(d, IDC_IP_ADDRESS));
  }
  if (refusal) {
    SendDlgItemMessageW(d, IDC_IP_ADDRESS, IPM_SETADDRESS, 0, MAKEIPADDRESS(192, 168, 1, 20));
    SetDlgItemTextW(d, IDC_PORT_NAME, L"192.168.1.20");
    // Clicked once the loop runs: its message box stays for the picture.
    PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_ADD_PRINTER, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_ADD_PRINTER)));
  }
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(d, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return 0;
}
