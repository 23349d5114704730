/*
 * Runs the notifier's hidden tray window: the icon and balloons through the shell's notify-icon
 * call, the poll every kPollPeriodMs, and the clicks behind the two menus. Clicks arrive as the
 * callback message, with the icon id in wparam and the mouse message in lparam. OnTrayNotify turns
 * them into messages posted to the window itself, and WindowProc maps those to a menu or to the
 * Show Status command. A left button-down starts the click timer, and a double click kills it.
 */
#include "zev/notify/tray_wnd.h"

#include "zev/notify/status_dlg.h"
#include "zev/resources/notify_ids.h"
#include "zev/ui/menu.h"

namespace zev::notify {

// ---- CTrayWnd ----

bool CTrayWnd::SetIcon(ui::NotifyOp op, ui::Hicon icon, const std::u16string* tip) {
  ui::NotifyIconData d;
  d.hwnd = hwnd();
  d.id = kTrayIconId;
  d.flags = ui::nif::Message;
  d.callback_message = kTrayCallbackMessage;
  // An icon is sent only when it differs from the one already shown. Passing current_icon() or 0
  // leaves the Icon flag off, and the call then sends only the callback and, if given, the tip.
  if (icon != 0 && icon != current_icon_) {
    d.flags |= ui::nif::Icon;
    d.icon = icon;
    current_icon_ = icon;
  }
  if (tip) {
    d.flags |= ui::nif::Tip;
    // One character of the field is kept back for the terminator; the tests see a 300-character
    // tip sent as its first 127 characters.
    d.tip = tip->substr(0, ui::NotifyIconData::kTipChars - 1);
  }
  // This clears current_icon_ once the data is built. A later balloon is then refused, and a later
  // Add with the same icon sends it again.
  if (op == ui::NotifyOp::Delete) current_icon_ = 0;
  return backend().ShellNotifyIcon(op, d);
}

bool CTrayWnd::ShowBalloon(uint32_t title_id, uint32_t text_id) {
  // Both strings load before the checks. A string that fails to load gives an empty title or text,
  // not a missing balloon.
  const auto title = app().LoadString(title_id);
  const auto text = app().LoadString(text_id);
  if (!exists() || current_icon_ == 0) return false;
  ui::NotifyIconData d;
  d.hwnd = hwnd();
  d.id = kTrayIconId;
  d.flags = ui::nif::Info | ui::nif::Message;
  d.callback_message = kTrayCallbackMessage;
  d.info_title = title.value_or(u"").substr(0, ui::NotifyIconData::kInfoTitleChars - 1);
  d.info = text.value_or(u"").substr(0, ui::NotifyIconData::kInfoChars - 1);
  return backend().ShellNotifyIcon(ui::NotifyOp::Modify, d);
}

void CTrayWnd::OnTimer(uintptr_t id) {
  if (id != kClickTimer) return;
  KillTimer(kClickTimer);
  // The timer ran out without a double click, so the click counts as single. The posted button-up
  // reaches WindowProc and opens the left menu.
  PostMessage(ui::wm::LButtonUp);
}

// ---- CMyApplicationTrayWnd ----

CMyApplicationTrayWnd::CMyApplicationTrayWnd(ui::Application& app, comm::NotifyComm& comm,
                                             std::unique_ptr<TrunekStatusDlg> status_dialog)
    : CTrayWnd(app), comm_(comm), status_dialog_(std::move(status_dialog)) {}

// The status dialog goes first, closing its window when it is open.
CMyApplicationTrayWnd::~CMyApplicationTrayWnd() { status_dialog_.reset(); }

int CMyApplicationTrayWnd::OnCreate() {
  icon_ = app().LoadIcon(IDR_MAINFRAME);
  const std::u16string tip = app().LoadString(IDS_APP_TITLE).value_or(u"");
  SetIcon(ui::NotifyOp::Add, icon_, &tip);
  // Starting from clear flags means errors already present at start-up give one balloon at the
  // first poll.
  notifier_.Clear();
  SetTimer(kPollTimer, kPollPeriodMs);
  // The only discovery: a queue added later is found after a restart.
  comm_.GetPrinterName();
  return 0;
}

void CMyApplicationTrayWnd::OnDestroy() {
  SetIcon(ui::NotifyOp::Delete);
  KillTimer(kPollTimer);
}

void CMyApplicationTrayWnd::OnTimer(uintptr_t id) {
  if (id == kPollTimer) Poll();
  else CTrayWnd::OnTimer(id);
}

void CMyApplicationTrayWnd::Poll() {
  const PollOutcome out = notify::Poll(
      comm_, notifier_, [this](uint32_t s) { return app().LoadString(s); },
      [this] {
        // This runs before Consider, so an open dialog shows a valid block's errors even when its
        // state raises no balloon.
        if (status_dialog_->is_open()) status_dialog_->Refresh();
      });
  if (out.announce) ShowBalloon(IDS_APP_TITLE, *out.announce);
}

intptr_t CMyApplicationTrayWnd::WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam,
                                           bool& handled) {
  switch (msg) {
    case kTrayCallbackMessage:
      OnTrayNotify(wparam, lparam);
      return 0;
    // What the tray callback posts to the window itself.
    case ui::wm::LButtonUp:
      ShowMenu(IDR_TRAY_LEFT);
      return 0;
    case ui::wm::RButtonUp:
      ShowMenu(IDR_TRAY_RIGHT);
      return 0;
    case ui::wm::LButtonDblClk:
      SendMessage(ui::wm::Command, ID_SHOW_STATUS, 0);
      return 0;
    default:
      return CTrayWnd::WindowProc(msg, wparam, lparam, handled);
  }
}

void CMyApplicationTrayWnd::OnTrayNotify(uintptr_t icon_id, intptr_t mouse_message) {
  if (icon_id != kTrayIconId) return;
  switch (mouse_message) {
    case ui::wm::LButtonDown:
      // A single click is only known once the double-click time has passed.
      double_click_ = 0;
      SetTimer(kClickTimer, backend().GetDoubleClickTime());
      break;
    case ui::wm::LButtonUp:
      // Only the button-up that ends a double click posts the double-click message. That message
      // sends ID_SHOW_STATUS, and since the click timer is already killed, no menu opens.
      if (double_click_) PostMessage(ui::wm::LButtonDblClk);
      break;
    case ui::wm::LButtonDblClk:
      double_click_ = 1;
      KillTimer(kClickTimer);
      break;
    case ui::wm::RButtonUp:
      PostMessage(ui::wm::RButtonUp);
      break;
    default:
      break;
  }
}

void CMyApplicationTrayWnd::ShowMenu(uint16_t menu_id) {
  const ui::Point at = backend().GetCursorPos();
  ui::Menu menu(app(), menu_id);
  const ui::Hmenu popup = menu.SubMenu(0);
  if (!popup) return;
  // The owner must be in front, or the menu does not close when the user clicks elsewhere.
  SetForegroundWindow();
  backend().TrackPopupMenu(popup, ui::tpm::RightButton, at.x, at.y, hwnd());
  PostMessage(ui::wm::Null);
}

bool CMyApplicationTrayWnd::OnCommand(uint16_t id, uint16_t, ui::Hwnd) {
  switch (id) {
    case ID_SHOW_STATUS:
      status_dialog_->Show(this);
      return true;
    case ID_APP_ABOUT: {
      CAboutDlg about(app());
      about.DoModal();
      return true;
    }
    case ID_APP_EXIT:
      // Close goes through the window's normal destruction, where OnDestroy removes the icon and
      // stops the poll.
      PostMessage(ui::wm::Close);
      return true;
    default:
      return false;
  }
}

}  // namespace zev::notify
