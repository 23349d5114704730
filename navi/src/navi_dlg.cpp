// The dialog's frame: start-up, the commands it answers, the two modes, the address choice,
// the administrator mode and the keys. The printer exchanges are in network_steps.cpp, the
// registration in add_printer.cpp.
#include "zev/navi/navi_dlg.h"

#include "wait_cursor.h"
#include "zev/comm/format.h"
#include "zev/resources/navi_ids.h"
#include "zev/ui/controls.h"

namespace zev::navi {
CRuroruViroDlg::CRuroruViroDlg(ui::Application& app, NaviPlatform& platform, std::u16string program_folder)
    : Dialog(app, IDD_RURORUVIRO_DIALOG),
      p_(platform),
      registration_(platform.comm.diag, platform.scripts, platform.system,
                    Registration::Options{std::move(program_folder), {}, platform.script_timeout_ms}) {}

void CRuroruViroDlg::DoDataExchange(bool save) {
  const int radios[] = {IDC_RADIO_WIFI, IDC_RADIO_WIRED};
  if (save) {
    radio_value_ = -1;
    for (int i = 0; i < 2; ++i)
      if (Item(radios[i]).Check() == 1) radio_value_ = i;
    return;
  }
  for (int i = 0; i < 2; ++i) Item(radios[i]).SetCheck(i == radio_value_ ? 1 : 0);
}

void CRuroruViroDlg::Apply(StateEvent event, StateContext context) {
  context.wifi = connection_mode_ == 0;
  ApplyControlStates(ref(), event, context);
}

void CRuroruViroDlg::Message(uint32_t id, uint32_t icon) {
  message_text_ = app().LoadString(id).value_or(u"");
  app().MessageBox(hwnd(), message_text_, ui::mb::Ok | icon);
}

void CRuroruViroDlg::Message(uint32_t id, uint32_t icon, std::u16string_view arg) {
  message_text_ = comm::FormatW(app().LoadString(id).value_or(u""), {arg});
  app().MessageBox(hwnd(), message_text_, ui::mb::Ok | icon);
}

bool CRuroruViroDlg::OnInitDialog() {
  // Message boxes carry the dialog's caption, in the language of the resources in use.
  app().title = backend().GetWindowText(hwnd());
  // Also the picture of the minimised window and of a drag.
  icon_ = app().LoadIcon(IDR_MAINFRAME);
  SetIcon(icon_);

  radio_value_ = 0;
  DoDataExchange(false);

  p_.comm.GetPrinterName();
  const comm::PrinterTable& table = p_.comm.printer_table;
  if (table.lpt.empty() && table.com.empty()) {
    Message(IDS_INSTALL_PRINTER, ui::mb::IconError);
    for (int id : {IDC_NETWORK_LIST, IDC_IP_ADDRESS, IDC_GATEWAY, IDC_NETMASK, IDC_DNS}) Item(id).Enable(false);
  } else {
    Scan();
  }

  const ui::Control combo = Item(IDC_ADDRESS_MODE);
  combo.ComboAdd(app().LoadString(IDS_USE_DHCP).value_or(u""));
  combo.ComboAdd(app().LoadString(IDS_FIXED_ADDRESS).value_or(u""));

  for (int id : {IDC_DISCONNECT, IDC_CONNECT, IDC_LABEL_PORT_NAME, IDC_PORT_NAME, IDC_ADD_PRINTER, IDC_SSID,
                 IDC_SECURITY_KEY, IDC_ADDRESS_MODE, IDC_LABEL_SSID, IDC_LABEL_KEY, IDC_LABEL_ADDRESS_MODE})
    Item(id).Enable(false);
  connection_mode_ = 0;

  // Whether the copies succeed shows only when the registration runs them.
  registration_.CopyInstallScripts();
  return true;
}

bool CRuroruViroDlg::OnCommand(uint16_t id, uint16_t code, ui::Hwnd) {
  switch (id) {
    case IDC_RADIO_WIFI:
      if (code == ui::bn::Clicked) OnWifiChosen();
      return true;
    case IDC_RADIO_WIRED:
      if (code == ui::bn::Clicked) OnWiredChosen();
      return true;
    case IDC_RESCAN:
      if (code == ui::bn::Clicked) Scan();
      return true;
    case IDC_NETWORK_LIST:
      if (code == ui::lbn::SelChange) OnNetworkSelected();
      else if (code == ui::lbn::SetFocus) OnListFocus();
      return true;  // a double click does nothing more
    case IDC_SECURITY_KEY:
      if (code == ui::en::KillFocus) OnKeyLeft();
      return true;
    case IDC_ADDRESS_MODE:
      if (code == ui::cbn::SelChange) OnAddressChoice();
      return true;
    case IDC_CONNECT:
      if (code == ui::bn::Clicked) OnConnect();
      return true;
    case IDC_DISCONNECT:
      if (code == ui::bn::Clicked) OnDisconnect();
      return true;
    case IDC_ADD_PRINTER:
      if (code == ui::bn::Clicked) OnAddPrinter();
      return true;
    case IDC_ADMIN_MODE:
      if (code == ui::bn::Clicked) OnAdminMode();
      return true;
    case IDC_CLOSE:
      if (code == ui::bn::Clicked) DestroyWindow();
      return true;
    default:
      return false;  // OK and Cancel go to the framework
  }
}

void CRuroruViroDlg::OnOK() {
  Dialog::OnOK();
  DoDataExchange(true);
}

bool CRuroruViroDlg::PreTranslateMessage(ui::Msg& msg) {
  // Escape never reaches the dialog keys, so it never closes the dialog; the key itself
  // goes on to the control that has the focus.
  if (msg.message == ui::wm::KeyDown && msg.wparam == ui::vk::Escape) return false;
  return Dialog::PreTranslateMessage(msg);
}

void CRuroruViroDlg::OnWifiChosen() {
  if (connection_mode_ == 0) return;
  WaitCursor wait(backend());
  connection_mode_ = 0;
  Apply(StateEvent::WifiChosen);
  Scan();
}

void CRuroruViroDlg::OnWiredChosen() {
  if (connection_mode_ == 1) return;
  connection_mode_ = 1;
  Apply(StateEvent::WiredChosen);
}

void CRuroruViroDlg::OnListFocus() { Apply(StateEvent::ListFocus); }

void CRuroruViroDlg::OnKeyLeft() {
  // Shift+Tab goes back to the earlier fields; sending it on to the address choice would
  // trap the keyboard between the key and the address choice.
  if (backend().IsKeyDown(ui::vk::Shift) && backend().IsKeyDown(ui::vk::Tab)) return;
  if (!Item(IDC_SECURITY_KEY).Text().empty()) Item(IDC_ADDRESS_MODE).Focus();
}

void CRuroruViroDlg::OnAddressChoice() {
  Apply(Item(IDC_ADDRESS_MODE).ComboSelection() == 0 ? StateEvent::DhcpChosen : StateEvent::FixedChosen);
  // A click that arrived meanwhile is handled here, before the handler returns.
  backend().Sleep(100);
  app().PumpWaitingMessages();
}

void CRuroruViroDlg::OnAdminMode() {
  Apply(Item(IDC_ADMIN_MODE).Check() == 1 ? StateEvent::AdminOn : StateEvent::AdminOff);
}

}  // namespace zev::navi
