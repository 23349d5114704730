// Dialogs built from templates, and the controls of any dialog by id. Control and DialogRef
// work on dialogs we did not create too (a property page that another program's sheet
// made and whose dialog procedure is ours).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "zev/ui/backend.h"
#include "zev/ui/window.h"

namespace zev::ui {

class Control {
 public:
  Control(Backend& backend, Hwnd dialog, int id) : b_(backend), dialog_(dialog), id_(id) {}

  Hwnd hwnd() const { return b_.GetDlgItem(dialog_, id_); }
  int id() const { return id_; }
  bool exists() const { return hwnd() != 0; }

  bool Enable(bool on = true) const { return b_.EnableWindow(hwnd(), on); }
  bool IsEnabled() const { return b_.IsWindowEnabled(hwnd()); }
  bool Show(bool on = true) const { return b_.ShowWindow(hwnd(), on ? kSwShow : kSwHide); }
  bool IsVisible() const { return b_.IsWindowVisible(hwnd()); }
  bool SetText(std::u16string_view text) const { return b_.SetWindowText(hwnd(), text); }
  std::u16string Text() const { return b_.GetWindowText(hwnd()); }
  void Focus() const { b_.SetFocus(hwnd()); }
  bool Invalidate(bool erase = true) const { return b_.InvalidateRect(hwnd(), erase); }
  intptr_t Send(uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0) const {
    return b_.SendMessage(hwnd(), msg, wparam, lparam);
  }

  // List box: the index of the added line, or -1.
  int ListAdd(std::u16string_view text) const;
  bool ListDelete(int index) const;
  int ListCount() const;
  void ListReset() const;
  std::u16string ListText(int index) const;
  int ListSelection() const;  // -1: none
  bool ListSelect(int index) const;  // -1 clears

  // Combo box.
  int ComboAdd(std::u16string_view text) const;
  int ComboCount() const;
  void ComboReset() const;
  std::u16string ComboText(int index) const;
  int ComboSelection() const;
  bool ComboSelect(int index) const;  // -1 clears the selection and the edit field

  // Check boxes and radio buttons: 0 unchecked, 1 checked, 2 indeterminate.
  int Check() const;
  void SetCheck(int state) const;

  // IP address control: the address in host order (a.b.c.d = a << 24 ...).
  void SetAddress(uint32_t address) const;
  // The number of fields that are not blank; the blank ones read as 0.
  int GetAddress(uint32_t* address) const;
  void ClearAddress() const;
  bool IsBlank() const;

 private:
  Backend& b_;
  Hwnd dialog_;
  int id_;
};

// A dialog window, by handle.
class DialogRef {
 public:
  DialogRef(Backend& backend, Hwnd dialog) : b_(backend), hwnd_(dialog) {}

  Hwnd hwnd() const { return hwnd_; }
  Backend& backend() const { return b_; }
  Control Item(int id) const { return Control(b_, hwnd_, id); }

  // The push button that Enter presses.
  void SetDefaultId(int id) const;
  int DefaultId() const;
  // Moves the focus to a control the way the dialog manager does (a push button also
  // becomes the default one).
  void GotoControl(int id) const;
  // The id of the control that has the focus; 0 when the focus is outside the dialog.
  int FocusedId() const;

  bool SetTimer(uintptr_t id, uint32_t ms) const { return b_.SetTimer(hwnd_, id, ms); }
  bool KillTimer(uintptr_t id) const { return b_.KillTimer(hwnd_, id); }
  bool Invalidate(bool erase = true) const { return b_.InvalidateRect(hwnd_, erase); }

 private:
  Backend& b_;
  Hwnd hwnd_;
};

class Dialog : public Window {
 public:
  Dialog(Application& app, uint16_t template_id) : Window(app), template_id_(template_id) {}

  // Runs the dialog modally (the owner is disabled meanwhile); the result of EndDialog,
  // -1 when the template cannot be created or the window went without EndDialog.
  intptr_t DoModal(Hwnd owner = 0);
  // Creates the dialog modeless; false when the template cannot be created.
  bool Create(Hwnd parent = 0);
  // Ends a modal dialog with `result`; a modeless one is destroyed.
  void EndDialog(intptr_t result);

  uint16_t template_id() const { return template_id_; }
  bool is_modal() const { return modal_; }
  DialogRef ref() const { return DialogRef(backend(), hwnd()); }
  Control Item(int id) const { return Control(backend(), hwnd(), id); }

  bool PreTranslateMessage(Msg& msg) override;

  // The window's big and small icon; it is also drawn centred in the client area while the
  // window is minimised and is the image dragged for it (WM_QUERYDRAGICON).
  void SetIcon(Hicon icon);
  Hicon icon() const { return icon_; }

 protected:
  intptr_t WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam, bool& handled) override;
  // true lets the dialog manager give the first control the focus.
  virtual bool OnInitDialog() { return true; }
  // Commands 1 and 2 when OnCommand leaves them: end a modal dialog with that id, destroy
  // a modeless one.
  virtual void OnOK();
  virtual void OnCancel();

 private:
  // Paints the icon when minimised; false leaves the paint to the system.
  bool PaintMinimisedIcon();

  uint16_t template_id_;
  Hicon icon_ = 0;
  bool modal_ = false;
  bool ended_ = false;
  intptr_t result_ = -1;
};

// Page code written as a dialog procedure: a handler for a dialog created by someone else
// (Windows: a DLGPROC hands its window here; headless: a test host creates the page).
// Returns the procedure's answer; `handled` false lets the dialog manager go on.
using DialogProc =
    std::function<intptr_t(DialogRef page, uint32_t msg, uintptr_t wparam, intptr_t lparam, bool& handled)>;

// The body of a real dialog procedure for page code whose dialog another module creates (a
// property sheet builds the page and calls our DLGPROC):
//   INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
//     return zev::ui::RunDialogProc(MyPage, reinterpret_cast<zev::ui::Hwnd>(h), m, w, l);
//   }
// The page talks to the process's window system: Windows itself, or off Windows the headless
// backend that serves the process (HeadlessBackend::ServeProcess), also from a plug-in library
// with its own copy of this framework. FALSE when `handled` was cleared, else the answer the
// way a dialog procedure must give it (off Windows a message's result other than a direct
// one is not kept: no page code needs one there).
intptr_t RunDialogProc(const DialogProc& proc, Hwnd hwnd, uint32_t msg, uintptr_t wparam,
                       intptr_t lparam);
// Messages whose answer a dialog procedure returns itself instead of as the message result.
bool AnswersDirectly(uint32_t msg);

class DialogProcHandler final : public MessageHandler {
 public:
  DialogProcHandler(Backend& backend, DialogProc proc) : b_(backend), proc_(std::move(proc)) {}
  intptr_t HandleMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam,
                         bool& handled) override {
    return proc_(DialogRef(b_, hwnd), msg, wparam, lparam, handled);
  }

 private:
  Backend& b_;
  DialogProc proc_;
};

}  // namespace zev::ui
