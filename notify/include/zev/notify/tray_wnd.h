// The notifier's hidden window: the tray icon, the poll timer, the clicks on the icon and
// the two menus. CTrayWnd holds the tray mechanics any program could use; the derived
// CMyApplicationTrayWnd holds what this program does with them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "zev/comm/dispatch.h"
#include "zev/notify/error_notifier.h"
#include "zev/ui/window.h"

namespace zev::notify {

class TrunekStatusDlg;

inline constexpr uint32_t kTrayIconId = 128;
inline constexpr uint32_t kTrayCallbackMessage = ui::wm::App + 100;  // 0x8064
inline constexpr uintptr_t kPollTimer = 8;
inline constexpr uint32_t kPollPeriodMs = 10000;
inline constexpr uintptr_t kClickTimer = 4;
inline constexpr char16_t kTrayWindowTitle[] = u"TrayWnd";

class CTrayWnd : public ui::Window {
 public:
  using ui::Window::Window;

  // Adds, modifies or deletes the tray icon. A given icon that differs from the current
  // one is sent and becomes current; a given tip is sent cut to its field; deleting forgets
  // the current icon. The shell's answer.
  bool SetIcon(ui::NotifyOp op, ui::Hicon icon = 0, const std::u16string* tip = nullptr);
  // A balloon on the icon: title and text are string resources. False without a window or
  // without an icon on show.
  bool ShowBalloon(uint32_t title_id, uint32_t text_id);
  ui::Hicon current_icon() const { return current_icon_; }

 protected:
  // The click timer: a single click is reported one double-click time after it began.
  void OnTimer(uintptr_t id) override;

 private:
  ui::Hicon current_icon_ = 0;
};

class CMyApplicationTrayWnd : public CTrayWnd {
 public:
  // Takes the status dialog object; it goes with this object.
  CMyApplicationTrayWnd(ui::Application& app, comm::NotifyComm& comm,
                        std::unique_ptr<TrunekStatusDlg> status_dialog);
  ~CMyApplicationTrayWnd() override;

  // NotifiedErrorFlags all clear (the status dialog's error confirm).
  void ClearNotifiedErrors() { notifier_.Clear(); }
  const ErrorNotifier& notifier() const { return notifier_; }
  TrunekStatusDlg& status_dialog() { return *status_dialog_; }

 protected:
  int OnCreate() override;
  void OnDestroy() override;
  void OnTimer(uintptr_t id) override;
  bool OnCommand(uint16_t id, uint16_t code, ui::Hwnd control) override;
  intptr_t WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam, bool& handled) override;

 private:
  void Poll();
  void OnTrayNotify(uintptr_t icon_id, intptr_t mouse_message);
  void ShowMenu(uint16_t menu_id);

  comm::NotifyComm& comm_;
  std::unique_ptr<TrunekStatusDlg> status_dialog_;
  ui::Hicon icon_ = 0;
  uint32_t double_click_ = 0;  // set while a double click is being handled
  ErrorNotifier notifier_;
};

}  // namespace zev::notify
