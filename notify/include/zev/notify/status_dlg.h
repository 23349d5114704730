// The status dialog (template 102): the printer's current error messages and its revision
// data, modeless, created on demand and rebuilt by every good poll while it is open; and
// the about box (template 100).
#pragma once
#include <cstdint>

#include "zev/comm/protocol.h"
#include "zev/platform/system.h"
#include "zev/ui/dialog.h"

namespace zev::notify {

class CMyApplicationTrayWnd;

class TrunekStatusDlg : public ui::Dialog {
 public:
  // `system` reads the revision values, single-byte text of the thread's code page.
  TrunekStatusDlg(ui::Application& app, const comm::StatusBlock& block, platform::System& system);

  // Opens the dialog, or brings the open one to the front; remembers the tray window for
  // the error confirm. Fresh lists when the last poll brought a valid block.
  void Show(CMyApplicationTrayWnd* tray);
  // Rebuilds both lists from the StatusBlock (nothing while closed).
  void Refresh();
  bool is_open() const { return open_ != 0; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(uint16_t id, uint16_t code, ui::Hwnd control) override;
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { open_ = 0; }

 private:
  void RebuildErrorList();
  void RebuildRevisionList();
  void ErrorConfirm();

  const comm::StatusBlock& block_;
  platform::System& system_;
  CMyApplicationTrayWnd* tray_ = nullptr;
  uint32_t open_ = 0;
};

class CAboutDlg : public ui::Dialog {
 public:
  explicit CAboutDlg(ui::Application& app);
};

}  // namespace zev::notify
