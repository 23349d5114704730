// What a person does in each program with the keyboard alone, window by window. The
// programs run on this thread as they run for people (the same dialog classes, the real
// window system, the resources of the chosen language); only the printer and the print
// queues are stand-ins (the printer simulator's model answers every command).
#include <cstdio>
#include <cstring>
#include <memory>

// Ours first: the window system's A/W macros would rename members of our interfaces.
#include "sim_printer.h"
#include "tcp_server.h"
#include "zev/comm/dispatch.h"
#include "zev/navi/navi_dlg.h"
#include "zev/notify/status_dlg.h"
#include "zev/notify/tray_wnd.h"
#include "zev/platform/system.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_script_host.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/testing/language_fake.h"
#include "zev/resources/navi_ids.h"
#include "zev/resources/notify_ids.h"
#include "zev/ui/application.h"
#include "zev/ui/resource_library.h"
#include "zev/ui/win32.h"

#include "check.h"
#include <commctrl.h>
#include "oem_interfaces.h"

namespace a11y {
namespace {

using zev::platform::testing::FakeLocalPort;

// Maps the --lang value to the primary language code that both the language source and the
// resource library lookup take; "ja" and "zh" have their own codes, and any other value gets the
// third, which main only lets through as "en".
uint16_t PrimaryLanguage(const std::string& lang) { return lang == "ja" ? 0x11 : lang == "zh" ? 0x04 : 0x09; }

// The resources a program of this language runs with: its own (Japanese) ones, read from the
// program file, or its library for the language.
bool ChooseResources(zev::ui::Application& app, const Options& o, const std::wstring& program,
                     const std::u16string& library_base, Report& r) {
  // Japanese resources are inside the program file itself, so that file is mapped for its
  // resources; every other language is looked up as a separate library in the --bin folder.
  if (o.lang == "ja") {
    // The data-file and image-resource flags map the file without running any of its code while
    // resource lookups still work as for a loaded module; the handle is handed to app and not
    // freed in this function.
    HMODULE own = LoadLibraryExW((o.bin + L"\\" + program).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!own) {
      r.Fail("cannot read the resources of " + U8(program));
      return false;
    }
    app.set_resource_module(reinterpret_cast<zev::ui::Hmodule>(own));
    return true;
  }
  // The wide path is copied unit by unit into a u16string, which keeps each UTF-16 unit as is
  // because wchar_t is 16 bits on Windows; the trailing backslash lets a file name be appended
  // directly.
  const std::u16string folder = std::u16string(o.bin.begin(), o.bin.end()) + u"\\";
  // An empty result from SelectResourceLibrary is treated as no library found for the language,
  // and the program is not started.
  if (zev::ui::SelectResourceLibrary(app, folder, library_base, PrimaryLanguage(o.lang)).empty()) {
    r.Fail("no resource library for " + o.lang + " beside " + U8(program));
    return false;
  }
  return true;
}

// Builds the section heading: Title("ZEVNavi", o, "start") with lang "en" and dpi 144 gives
// "ZEVNavi, en, 144 dpi: start".
std::string Title(const char* program, const Options& o, const std::string& state) {
  return std::string(program) + ", " + o.lang + ", " + std::to_string(o.dpi) + " dpi: " + state;
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// Tab until the control has the focus; false when it never comes.
bool TabTo(Keyboard& kb, HWND top, int id, bool back = false) {
  // Focus is checked before each press, so a control that already has it costs no key; each press
  // goes through Keyboard::Press and waits for the keys to be handled. With back set, the second
  // argument holds Shift down, so each press is Shift+Tab.
  for (int i = 0; i < 40; ++i) {
    // ControlOf lifts the focused window to the dialog's own control, so a focused inner window
    // such as a combo box's edit still matches the id from GetDlgItem.
    if (ControlOf(FocusWindow(kb.ui_thread()), top) == Item(top, id)) return true;
    kb.Press(VK_TAB, back);
  }
  return false;
}

// The same test TabTo makes, without pressing any key.
bool Focused(Keyboard& kb, HWND top, int id) { return ControlOf(FocusWindow(kb.ui_thread()), top) == Item(top, id); }

// Passes are printed as ok lines so the log shows what was checked; failures go through Fail,
// which counts them for the exit code.
void Expect(Report& r, bool ok, const std::string& what) {
  if (ok) r.Line("  ok: " + what);
  else r.Fail(what);
}

// A message box of the thread: a dialog with an OK button and no control of ours.
HWND WaitMessageBox(Keyboard& kb, DWORD ms = 8000) {
  // Excludes the navigator (it has the network list), child dialogs and property sheets (they have
  // a tab control), leaving a top-level dialog with an OK button.
  return WaitWindow(kb.ui_thread(), [](HWND h) {
    return IsDialogClass(h) && GetDlgItem(h, IDOK) && !GetDlgItem(h, IDC_NETWORK_LIST) &&
           !(GetWindowLongW(h, GWL_STYLE) & WS_CHILD) && !FindWindowExW(h, nullptr, WC_TABCONTROLW, nullptr);
  }, ms);
}

// A message box must make sense when it is all a listener hears: the product in its
// caption, its message in words.
void CheckMessageBox(Keyboard& kb, HWND box, const char* program, const std::string& state, const Options& o,
                     Report& r) {
  r.Section(Title(program, o, "message box: " + state));
  std::wstring message;
  // Walks only the box's direct children; the last non-empty static that is not an icon wins, so
  // with two text statics the later one becomes the message.
  for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (ClassOf(h) == L"Static" && (GetWindowLongW(h, GWL_STYLE) & 0x1F) != SS_ICON && !TextOf(h).empty())
      message = TextOf(h);
  // Caption and message are printed in the order a listener hears them.
  r.Line("  spoken: \"" + U8(TextOf(box)) + "\", \"" + U8(message) + "\"");
  // The product name is the same one the print queues and the property sheet caption use elsewhere
  // in this file.
  Expect(r, TextOf(box).find(L"KorvaDelin") != std::wstring::npos, "the caption names the printer's product");
  Expect(r, !message.empty(), "the message is in words");
  CheckWindow(kb, box, {Program::Navi, 0, state, true, {}}, o, r);
  // Enter presses the box's default button; WaitGone then gives it 5 s to be destroyed or hidden.
  kb.Press(VK_RETURN);
  Expect(r, WaitGone(box, 5000), "Enter closes the message box");
}

}  // namespace

// ---------------------------------------------------------------- the navigator

void RunNavi(const Options& o, Report& r, bool with_printer) {
  zevsim::SimState state;
  state.wifi_slots = {{"ABC", 2, 3, 62}, {"Cafe", 1, 4, 7}, {"Library-2F-Reading-Room-Guests-X", 2, 1, 88}};
  zevsim::SimPrinter printer(state);
  zev::platform::testing::FakeEventLog log;
  zev::platform::testing::FakeSystem clock;
  zev::platform::testing::FakeSockets sockets;
  zev::platform::testing::FakeSpooler spooler;
  FakeLocalPort port;
  zev::platform::testing::FakeScriptHost scripts;
  zev::platform::testing::FakeLanguageSource language{PrimaryLanguage(o.lang), PrimaryLanguage(o.lang)};
  // Only this run installs the queue; without it the navigator first shows the "not installed"
  // message box the person steps expect at 502.
  if (with_printer) spooler.AddQueue(u"KorvaDelin", u"COM3:");
  // Each write the navigator makes to the port goes to the simulated printer, and every reply is
  // queued as data for a later read, so each command gets the model's answer.
  port.on_write = [&](const std::string& bytes) {
    std::string pending;
    for (const std::string& reply : printer.Feed(pending, bytes).replies)
      port.Script({{FakeLocalPort::Read::Data, reply}});
  };
  zev::comm::NaviComm comm({log, clock, sockets, spooler, port});
  zev::navi::NaviPlatform platform{comm, zev::platform::NativeSystem(), language, scripts};
  zev::ui::Application app(zev::ui::Win32Backend());
  // ChooseResources has already reported why, so the run just stops.
  if (!ChooseResources(app, o, L"ZEVNavi.exe", u"ZEVNavi", r)) return;
  // The common control classes are registered before the dialog is made from resources that may
  // name them.
  INITCOMMONCONTROLSEX icc{sizeof icc, 0xFF};
  InitCommonControlsEx(&icc);
  const std::u16string folder = std::u16string(o.bin.begin(), o.bin.end()) + u"\\";
  zev::navi::CRuroruViroDlg dialog(app, platform, folder);

  // DoModal runs on this thread while the person steps run on WithPerson's worker thread; any
  // return from the steps ends them, and WithPerson closes the dialog itself if it is still open.
  WithPerson(r, [&] { dialog.DoModal(); }, [&](Keyboard& kb) {
    const DWORD ui = kb.ui_thread();
    // With no queue the message box must be answered before the main window is looked for.
    if (!with_printer) {
      HWND box = WaitMessageBox(kb);
      // Fail and the lambda both return void, so this reports and ends the steps in one statement.
      if (!box) return r.Fail("no message says that the printer is not installed");
      CheckMessageBox(kb, box, "ZEVNavi", "no printer installed", o, r);
    }
    HWND d = WaitWindow(ui, [](HWND h) { return IsDialogClass(h) && GetDlgItem(h, IDC_NETWORK_LIST) != nullptr; });
    if (!d) return r.Fail("the navigator's window did not open");
    if (!with_printer) {
      r.Section(Title("ZEVNavi", o, "no printer installed: the list and the addresses closed"));
      CheckWindow(kb, d, {Program::Navi, IDD_RURORUVIRO_DIALOG, "no printer", true, {IDC_RADIO_WIRED}}, o, r);
      Expect(r, TabTo(kb, d, IDC_CLOSE), "Tab reaches the close button");
      kb.Press(VK_SPACE);
      Expect(r, WaitGone(d), "Space on the close button ends the program");
      return;
    }
    r.Section(Title("ZEVNavi", o, "start: the printer's networks listed"));
    Expect(r, Focused(kb, d, IDC_RADIO_WIFI), "the focus starts on the first step's choice (WiFi)");
    CheckWindow(kb, d, {Program::Navi, IDD_RURORUVIRO_DIALOG, "start", true, {IDC_RADIO_WIRED}}, o, r);

    // The radio group: arrows move inside it and choose.
    r.Section(Title("ZEVNavi", o, "wired LAN chosen with the arrow key"));
    // Returns at once when WiFi already has the focus, as it should at the start.
    TabTo(kb, d, IDC_RADIO_WIFI);
    kb.Press(VK_DOWN);
    // In a radio group Down must both move the focus and check the button, so both are required.
    Expect(r, Focused(kb, d, IDC_RADIO_WIRED) && IsDlgButtonChecked(d, IDC_RADIO_WIRED),
           "Down in the radio group moves to \"wired LAN\" and chooses it");
    CheckWindow(kb, d, {Program::Navi, IDD_RURORUVIRO_DIALOG, "wired", true, {IDC_RADIO_WIFI}}, o, r);
    TabTo(kb, d, IDC_RADIO_WIRED);
    kb.Press(VK_UP);
    Expect(r, Focused(kb, d, IDC_RADIO_WIFI) && IsDlgButtonChecked(d, IDC_RADIO_WIFI),
           "Up moves back to \"WiFi\" and chooses it");

    // A network, its key and a fixed address, by the keyboard.
    r.Section(Title("ZEVNavi", o, "a network chosen, a fixed address to type"));
    Expect(r, TabTo(kb, d, IDC_NETWORK_LIST), "Tab reaches the network list");
    kb.Press(VK_DOWN);
    // LB_GETCURSEL gives 0 for the first row and LB_ERR when nothing is chosen.
    Expect(r, SendDlgItemMessageW(d, IDC_NETWORK_LIST, LB_GETCURSEL, 0, 0) == 0, "Down picks the first network");
    // No Tab is pressed here: picking a network must itself move the focus to the key field.
    Expect(r, Focused(kb, d, IDC_SECURITY_KEY), "the focus goes on to the security key");
    // Type sends each character as a Unicode key event, so the text arrives whatever the keyboard
    // layout.
    kb.Type(L"secretkey");
    kb.Press(VK_TAB);
    Expect(r, Focused(kb, d, IDC_ADDRESS_MODE), "Tab leads on to the address choice");
    kb.Press(VK_DOWN);  // DHCP
    Expect(r, Focused(kb, d, IDC_CONNECT), "choosing DHCP puts the focus on the connect button");
    TabTo(kb, d, IDC_ADDRESS_MODE, true);
    kb.Press(VK_DOWN);  // fixed address
    Expect(r, SendDlgItemMessageW(d, IDC_ADDRESS_MODE, CB_GETCURSEL, 0, 0) == 1, "Down chooses the fixed address");
    // F4 drops the combo box's list down; GetComboBoxInfo then gives the list window to measure.
    kb.Press(VK_F4);
    COMBOBOXINFO ci{};
    ci.cbSize = sizeof ci;
    GetComboBoxInfo(Item(d, IDC_ADDRESS_MODE), &ci);
    RECT lr{};
    GetClientRect(ci.hwndList, &lr);
    // Rows in view = client height / row height: a 40-pixel list with 18-pixel rows shows 2 and
    // passes, a 30-pixel one shows 1 and fails; row > 0 keeps an error value out of the division.
    const LRESULT row = SendMessageW(ci.hwndList, LB_GETITEMHEIGHT, 0, 0);
    Expect(r, IsWindowVisible(ci.hwndList) && row > 0 && lr.bottom / row >= 2,
           "F4 opens the address choice with both rows in view (" + std::to_string(row > 0 ? lr.bottom / row : 0) +
               " rows)");
    // Escape on an open list must close only the list, so the dialog has to stay visible.
    kb.Press(VK_ESCAPE);
    Expect(r, !IsWindowVisible(ci.hwndList) && IsWindowVisible(d), "Escape closes the choices, not the window");
    CheckWindow(kb, d, {Program::Navi, IDD_RURORUVIRO_DIALOG, "fixed address", true, {IDC_RADIO_WIRED}}, o, r);

    // DHCP and Enter: the default button connects.
    r.Section(Title("ZEVNavi", o, "connected: the printer's address and step 3"));
    TabTo(kb, d, IDC_ADDRESS_MODE);
    // Up moves the choice from the fixed address (row 1) back to DHCP (row 0).
    kb.Press(VK_UP);
    // DM_GETDEFID puts the id in the low word and DC_HASDEFID in the high word when a default
    // exists, so the whole value is compared.
    Expect(r, SendMessageW(d, DM_GETDEFID, 0, 0) == MAKELRESULT(IDC_CONNECT, DC_HASDEFID),
           "after DHCP the connect button is the default");
    kb.Press(VK_RETURN);
    // The connect result comes as a message box; checking it also closes it with Enter before the
    // dialog is checked again.
    if (HWND box = WaitMessageBox(kb)) CheckMessageBox(kb, box, "ZEVNavi", "Wi-Fi connected", o, r);
    else r.Fail("Enter did not connect (no message)");
    r.Section(Title("ZEVNavi", o, "connected: the printer's address and step 3"));
    Expect(r, Focused(kb, d, IDC_ADD_PRINTER), "the focus waits on \"add printer\"");
    CheckWindow(kb, d, {Program::Navi, IDD_RURORUVIRO_DIALOG, "connected", true, {IDC_RADIO_WIRED}}, o, r);
    // In a dialog Escape arrives as a cancel; the navigator must stay open afterwards.
    kb.Press(VK_ESCAPE);
    Expect(r, IsWindowVisible(d), "Escape does not close the navigator");

    // The administrator mode, after the mode is chosen anew.
    r.Section(Title("ZEVNavi", o, "administrator mode"));
    TabTo(kb, d, IDC_RADIO_WIFI);
    // Down then Up chooses wired and then WiFi again, so the mode is chosen anew before the check
    // box.
    kb.Press(VK_DOWN);
    kb.Press(VK_UP);
    Expect(r, TabTo(kb, d, IDC_ADMIN_MODE), "Tab reaches the administrator check box");
    kb.Press(VK_SPACE);
    Expect(r, IsDlgButtonChecked(d, IDC_ADMIN_MODE) == BST_CHECKED, "Space checks it");
    CheckWindow(kb, d, {Program::Navi, IDD_RURORUVIRO_DIALOG, "administrator", true, {IDC_RADIO_WIRED}}, o, r);

    Expect(r, TabTo(kb, d, IDC_CLOSE), "Tab reaches the close button");
    kb.Press(VK_SPACE);
    Expect(r, WaitGone(d), "Space on the close button ends the program");
  });
}

// ---------------------------------------------------------------- the notifier

namespace {

// The tray icon's keyboard activation as the shell sends it to an icon of the version the
// notifier registers (it sets none: the first version). For Enter, Space, Shift+F10 and the
// menu key alike the shell sends a right button down and up; later versions would send
// NIN_KEYSELECT or WM_CONTEXTMENU instead.
void ShellKeyboardActivation(HWND tray) {
  // Posted, not sent, so they are handled in queue order as the shell's notifications are; wParam
  // carries the icon id and lParam the mouse message.
  PostMessageW(tray, zev::notify::kTrayCallbackMessage, zev::notify::kTrayIconId, WM_RBUTTONDOWN);
  PostMessageW(tray, zev::notify::kTrayCallbackMessage, zev::notify::kTrayIconId, WM_RBUTTONUP);
}

HWND WaitMenu(Keyboard& kb) {
  // Polls 100 times, 50 ms apart (about 5 s), for the thread to be in menu mode with a visible
  // window of the menu class.
  for (int i = 0; i < 100; ++i) {
    if (InMenu(kb.ui_thread()))
      if (HWND m = FindWindowW(L"#32768", nullptr); m && IsWindowVisible(m)) return m;
    Sleep(50);
  }
  return nullptr;
}

}  // namespace

void RunNotify(const Options& o, Report& r) {
  zevsim::SimState state;
  state.state_flags = 1;
  // Error codes 0 to 39 are all reported at once so every message a list can hold is shown.
  for (int e = 0; e < 40; ++e) state.errors.push_back(e);  // every message the lists can show
  zevsim::SimPrinter printer(state);
  zev::platform::testing::FakeEventLog log;
  zev::platform::testing::FakeSystem clock;
  zev::platform::testing::FakeSockets sockets;
  // The status block the simulated printer reports is what the sockets return to the notifier's
  // queries.
  sockets.reply = printer.StatusBlock();
  zev::platform::testing::FakeSpooler spooler;
  spooler.AddQueue(u"KorvaDelin", u"IP_10.0.0.5");
  // The queue's port is given a host name so the notifier can reach the printer through it.
  spooler.SetHostName(u"IP_10.0.0.5", u"10.0.0.5");
  FakeLocalPort port;
  zev::comm::NotifyComm comm({log, clock, sockets, spooler, port});
  zev::ui::Application app(zev::ui::Win32Backend());
  if (!ChooseResources(app, o, L"ZEVNotify.exe", u"ZEVNotify", r)) return;
  app.backend().InitCommonControls(0xFF);
  auto status = std::make_unique<zev::notify::TrunekStatusDlg>(app, comm.status_block, zev::platform::NativeSystem());
  // The tray window takes ownership of the status dialog.
  zev::notify::CMyApplicationTrayWnd tray(app, comm, std::move(status));
  if (!tray.CreateEx(0x80, zev::notify::kTrayWindowTitle, 0)) return r.Fail("the notifier's window was not made");
  app.set_main_window(&tray);
  HWND tray_hwnd = reinterpret_cast<HWND>(tray.hwnd());

  WithPerson(r, [&] { app.Run(); }, [&](Keyboard& kb) {
    const DWORD ui = kb.ui_thread();
    PostMessageW(tray_hwnd, WM_TIMER, zev::notify::kPollTimer, 0);  // the first poll, without the 10 s wait
    // Waits until the thread has handled the poll and gone quiet, so the status is current before
    // the menu is opened.
    kb.Settle();
    auto is_status = [](HWND h) { return IsDialogClass(h) && GetDlgItem(h, IDC_REVISION_LIST) != nullptr; };

    r.Section(Title("ZEVNotify", o, "the tray menu from the keyboard"));
    ShellKeyboardActivation(tray_hwnd);
    HWND menu = WaitMenu(kb);
    if (!menu) return r.Fail("Enter on the tray icon opens no menu");
    // MN_GETHMENU gives the menu handle behind the popup window so its items can be read.
    HMENU h = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    RECT mr{};
    GetWindowRect(menu, &mr);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    // The work area leaves out the taskbar; the whole menu rectangle must lie inside it.
    GetMonitorInfoW(MonitorFromWindow(menu, MONITOR_DEFAULTTONEAREST), &mi);
    Expect(r, mr.left >= mi.rcWork.left && mr.top >= mi.rcWork.top && mr.right <= mi.rcWork.right &&
                  mr.bottom <= mi.rcWork.bottom, "the menu is on the screen");
    r.Line("| item | a screen reader says |");
    r.Line("|---|---|");
    const int n = GetMenuItemCount(h);
    for (int i = 0; i < n; ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(h, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      // Separators get no row, but numbers stay positions plus one, so an item after a separator
      // at position 1 is listed as 3.
      if (GetMenuState(h, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) continue;
      // The item's text goes through SpokenText; the result is both printed and required to be
      // non-empty.
      const std::wstring spoken = W(zev::a11ycheck::SpokenText(std::u16string(text, text + wcslen(text))));
      r.Line("| " + std::to_string(i + 1) + " | " + U8(spoken) + ", menu item |");
      if (spoken.empty()) r.Fail("menu item " + std::to_string(i + 1) + " has no words");
    }
    kb.Press(VK_DOWN);
    // The highlighted item carries MF_HILITE in its state.
    Expect(r, GetMenuState(h, 0, MF_BYPOSITION) & MF_HILITE, "Down highlights the first item");
    kb.Press(VK_RETURN);
    HWND d = WaitWindow(ui, is_status);
    if (!d) return r.Fail("Enter on the first item opens no status dialog");

    r.Section(Title("ZEVNotify", o, "status dialog with every message"));
    Expect(r, Focused(kb, d, IDC_ERROR_LIST), "the focus starts on the error list");
    CheckWindow(kb, d, {Program::Notify, IDD_STATUS, "status", true, {}}, o, r);
    kb.Press(VK_ESCAPE);
    Expect(r, WaitGone(d), "Escape closes the status dialog");

    r.Section(Title("ZEVNotify", o, "the menu's letters, Enter on the default button"));
    ShellKeyboardActivation(tray_hwnd);
    if (!WaitMenu(kb)) return r.Fail("the menu does not open a second time");
    // In an open menu a letter chooses the item whose mnemonic it is.
    kb.Press('S');
    d = WaitWindow(ui, is_status);
    Expect(r, d != nullptr, "S opens the status dialog");
    if (d) {
      kb.Press(VK_RETURN);
      Expect(r, WaitGone(d), "Enter presses the default button and closes it");
    }

    ShellKeyboardActivation(tray_hwnd);
    if (!WaitMenu(kb)) return r.Fail("the menu does not open a third time");
    kb.Press('A');
    // The revision list sets the status dialog apart, so it is never taken for the about box.
    HWND about = WaitWindow(ui, [](HWND h) { return IsDialogClass(h) && GetDlgItem(h, IDOK) && !GetDlgItem(h, IDC_REVISION_LIST); });
    if (!about) return r.Fail("A opens no about box");
    r.Section(Title("ZEVNotify", o, "about box"));
    CheckWindow(kb, about, {Program::Notify, IDD_ABOUTBOX, "about", true, {}}, o, r);
    kb.Press(VK_RETURN);
    Expect(r, WaitGone(about), "Enter closes the about box");

    r.Section(Title("ZEVNotify", o, "leaving the menu and ending the program"));
    ShellKeyboardActivation(tray_hwnd);
    if (!WaitMenu(kb)) return r.Fail("the menu does not open again");
    kb.Press(VK_ESCAPE);
    // Press has already waited for the keys to be handled, so the menu state can be read right
    // away.
    Expect(r, !InMenu(ui), "Escape closes the menu");
    ShellKeyboardActivation(tray_hwnd);
    if (!WaitMenu(kb)) return r.Fail("the menu does not open for the end");
    kb.Press('X');
    // Gives the window up to 200 × 25 ms = 5 s to be destroyed.
    for (int i = 0; i < 200 && IsWindow(tray_hwnd); ++i) Sleep(25);
    Expect(r, !IsWindow(tray_hwnd), "X ends the program");
  });
}

// ---------------------------------------------------------------- the plug-in's pages

namespace {

using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, LPVOID*);
using UsePrinterHostFn = HRESULT(WINAPI*)(const char*);

// The page callback takes no context of ours, so it reaches the page list through this pointer,
// set only while DevicePropertySheets runs.
std::vector<PropSheetPageV4>* g_pages = nullptr;

LONG_PTR CALLBACK CollectPage(HANDLE, UINT function, LPARAM l1, LPARAM) {
  // Any other request, a null page or a call outside collection returns 0.
  if (function != CPSFUNC_ADD_PROPSHEETPAGEW || !l1 || !g_pages) return 0;
  const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(l1);
  PropSheetPageV4 page{};
  // Copies at most our structure's size; a page declaring a smaller dwSize leaves the rest zero
  // from the value-initialised copy.
  std::memcpy(&page, psp, std::min<size_t>(psp->dwSize, sizeof page));
  g_pages->push_back(page);
  // The running count is returned, so each accepted page gets a distinct nonzero value.
  return static_cast<LONG_PTR>(g_pages->size());
}

}  // namespace

void RunPlugin(const Options& o, Report& r) {
  zevsim::SimState state;
  state.state_flags = 1;
  for (int e = 0; e < 40; ++e) state.errors.push_back(e);
  zevsim::SimPrinter printer(state);
  zevsim::TcpServer server(printer, zev::platform::NativeSockets(), zev::platform::NativeSystem());
  std::string error;
  // Listens on the --printer address, port 9100, where the plug-in is told to look.
  if (!server.Start(o.printer, 9100, &error)) return r.Fail("the simulated printer cannot listen: " + error);

  HMODULE lib = LoadLibraryW(o.plugin.c_str());
  if (!lib) return r.Fail("cannot load the plug-in " + U8(o.plugin));
  // GetProcAddress's result is cast through void* to reach the typed function pointer.
  auto get_class = reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(lib, "DllGetClassObject")));
  auto use_host = reinterpret_cast<UsePrinterHostFn>(reinterpret_cast<void*>(GetProcAddress(lib, "ZevTestUsePrinterHost")));
  // The export must exist and accept the printer address; without both the plug-in cannot be
  // pointed at the simulator.
  if (!get_class || !use_host || use_host(o.printer.c_str()) != S_OK) return r.Fail("the plug-in's test build does not take the printer");
  IClassFactory* factory = nullptr;
  IPrintOemUI* ui = nullptr;
  // Short-circuit: CreateInstance is only called when the factory was obtained.
  if (get_class(kCLSID_Zev80ui, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK ||
      factory->CreateInstance(nullptr, kIID_IPrintOemUI, reinterpret_cast<void**>(&ui)) != S_OK)
    return r.Fail("the plug-in object cannot be made");
  // The factory is no longer needed once the object exists; the object itself is released after
  // the run.
  factory->Release();
  std::vector<PropSheetPageV4> pages;
  g_pages = &pages;
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = 0x0100;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.pfnComPropSheet = CollectPage;
  // Asked to initialise, the plug-in adds its pages through CollectPage, each one copied into
  // pages.
  ui->DevicePropertySheets(&info, 0);
  g_pages = nullptr;
  std::vector<HPROPSHEETPAGE> handles;
  for (PropSheetPageV4& p : pages) handles.push_back(CreatePropertySheetPageW(&p.page));
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // Modeless: PropertySheetW returns the sheet window at once, so the loop below runs the sheet.
  header.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW | PSH_PROPTITLE;
  header.pszCaption = L"KorvaDelin";
  header.nPages = static_cast<UINT>(handles.size());
  header.phpage = handles.data();
  HWND sheet = nullptr;

  WithPerson(r, [&] {
    sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    if (!sheet) return;
    // The current page becomes null once the sheet is closed, which ends the loop.
    while (PropSheet_GetCurrentPageHwnd(sheet)) {
      MSG m;
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        // With no handles this just waits up to 50 ms for input, so the loop does not spin.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        continue;
      }
      // The sheet takes its own keys (Tab, arrows, Escape); everything else is dispatched as
      // usual.
      if (!PropSheet_IsDialogMessage(sheet, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
    DestroyWindow(sheet);
  }, [&](Keyboard& kb) {
    const DWORD uit = kb.ui_thread();
    // The sheet is found by its tab control.
    HWND s = WaitWindow(uit, [](HWND h) { return FindWindowExW(h, nullptr, WC_TABCONTROLW, nullptr) != nullptr; });
    if (!s) return r.Fail("the property sheet did not open");
    // The page asks every 10 s until the printer answers; one tick stands for the wait.
    SendMessageW(PropSheet_GetCurrentPageHwnd(s), WM_TIMER, 8, 0);
    kb.Settle();
    r.Section(Title("zev80ui", o, "printer status page with every message"));
    CheckWindow(kb, s, {Program::Plugin, 105, "status page", true, {}}, o, r);
    // To the tabs, and the next page with the arrow key.
    HWND tabs = FindWindowExW(s, nullptr, WC_TABCONTROLW, nullptr);
    // The focus is compared with the tab control itself, at most 10 Shift+Tabs.
    for (int i = 0; i < 10 && FocusWindow(uit) != tabs; ++i) kb.Press(VK_TAB, true);
    r.Section(Title("zev80ui", o, "version page"));
    Expect(r, FocusWindow(uit) == tabs, "Shift+Tab reaches the page tabs");
    kb.Press(VK_RIGHT);
    // Index 1 is the sheet's second page.
    Expect(r, PropSheet_HwndToIndex(s, PropSheet_GetCurrentPageHwnd(s)) == 1, "Right turns to the version page");
    CheckWindow(kb, s, {Program::Plugin, 7001, "version page", true, {}}, o, r);
    kb.Press(VK_ESCAPE);
    Expect(r, WaitGone(s), "Escape closes the sheet");
  });
  // Released only after WithPerson has returned, once the sheet is gone.
  ui->Release();
  server.Stop();
}

}  // namespace a11y
