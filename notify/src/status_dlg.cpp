/*
 * Fills and drives the modeless status dialog from a StatusBlock held by reference, so every
 * rebuild reads the block of the latest exchange. Show creates the window or raises the open one.
 * OnInitDialog sets open_ and PostNcDestroy clears it; the rebuilds and the error confirm do
 * nothing while open_ is zero. The decoding routines write their lines through ListBoxLines, which
 * adapts a list control to their TextList interface.
 */
#include "zev/notify/status_dlg.h"

#include "zev/comm/status.h"
#include "zev/notify/tray_wnd.h"
#include "zev/resources/notify_ids.h"

namespace zev::notify {
namespace {

// A list box as the decoding routines fill it.
class ListBoxLines final : public comm::TextList {
 public:
  explicit ListBoxLines(ui::Control list) : list_(list) {}
  void Clear() override { list_.ListReset(); }
  void Append(const std::u16string& line) override { list_.ListAdd(line); }

 private:
  ui::Control list_;
};

}  // namespace

TrunekStatusDlg::TrunekStatusDlg(ui::Application& app, const comm::StatusBlock& block,
                                 platform::System& system)
    : ui::Dialog(app, IDD_STATUS), block_(block), system_(system) {}

void TrunekStatusDlg::Show(CMyApplicationTrayWnd* tray) {
  tray_ = tray;
  if (is_open()) {
    // Hidden and shown again, the window comes to the front.
    ShowWindow(ui::kSwHide);
    ShowWindow(ui::kSwShow);
    return;
  }
  // If Create fails, the dialog stays closed. The lists are filled only for a valid block, so
  // before any good poll both lists open empty.
  if (!Create(0)) return;
  if (comm::IsStatusValid(block_)) {
    RebuildErrorList();
    RebuildRevisionList();
  }
}

void TrunekStatusDlg::Refresh() {
  RebuildErrorList();
  RebuildRevisionList();
}

bool TrunekStatusDlg::OnInitDialog() {
  open_ = 1;
  return true;
}

void TrunekStatusDlg::RebuildErrorList() {
  if (!is_open()) return;
  ListBoxLines list(Item(IDC_ERROR_LIST));
  comm::RebuildNotifierErrorList(block_, [this](uint32_t id) { return app().LoadString(id); }, list);
}

void TrunekStatusDlg::RebuildRevisionList() {
  if (!is_open()) return;
  ListBoxLines list(Item(IDC_REVISION_LIST));
  comm::BuildRevisionList(
      block_, comm::MessageColumn::Notifier, [this](uint32_t id) { return app().LoadString(id); },
      [this](std::string_view ansi) {
        return system_.AnsiToWide(ansi, platform::AnsiCodePage::Thread);
      },
      list);
}

bool TrunekStatusDlg::OnCommand(uint16_t id, uint16_t, ui::Hwnd) {
  if (id != IDC_ERROR_CONFIRM) return false;
  ErrorConfirm();
  return true;
}

void TrunekStatusDlg::ErrorConfirm() {
  if (!is_open()) return;
  // Only the screen is cleared; the block is untouched, so the next good poll's Refresh brings the
  // errors back.
  Item(IDC_ERROR_LIST).ListReset();
  Item(IDC_STATUS_MARK).Show(false);
  // The next poll considers every error still reported as new: one balloon for them.
  if (tray_) tray_->ClearNotifiedErrors();
}

CAboutDlg::CAboutDlg(ui::Application& app) : ui::Dialog(app, IDD_ABOUTBOX) {}

}  // namespace zev::notify
