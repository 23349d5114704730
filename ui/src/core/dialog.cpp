/*
 * Wraps list-box, combo-box, button and address-control messages for controls, and dialog-manager
 * queries for a bare dialog handle. Dialogs are built from a resource template: DoModal creates
 * one, disables its owner and runs its own loop through ProcessMessage until EndDialog sets ended_
 * or the window disappears. Create makes a modeless one, which EndDialog destroys at once.
 * WindowProc routes init, command, close, paint and drag-icon messages, and PreTranslateMessage
 * gives the dialog manager its keyboard handling. AnswersDirectly names the messages whose result
 * is returned as is.
 */
#include "zev/ui/dialog.h"

#include "zev/ui/controls.h"

namespace zev::ui {
namespace {

// The pointer is only valid while `s` lives; each caller keeps its string alive across the Send.
intptr_t TextParam(const std::u16string& s) { return reinterpret_cast<intptr_t>(s.c_str()); }

// Asks for the length first and sizes the buffer one larger for the terminator, then trims to the
// count the text message reports: length 5 gives a buffer of 6, a reply of 5 and a 5-character
// result. A negative length, such as for a bad index, gives an empty string.
std::u16string ItemText(const Control& c, uint32_t len_msg, uint32_t text_msg, int index) {
  const intptr_t len = c.Send(len_msg, static_cast<uintptr_t>(index));
  if (len < 0) return {};
  std::u16string buf(static_cast<size_t>(len) + 1, u'\0');
  const intptr_t got = c.Send(text_msg, static_cast<uintptr_t>(index), TextParam(buf));
  buf.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return buf;
}

}  // namespace

// ---- Control ----

int Control::ListAdd(std::u16string_view text) const {
  // Copied into an owned string so the control receives terminated text.
  const std::u16string s(text);
  return static_cast<int>(Send(lb::AddString, 0, TextParam(s)));
}
bool Control::ListDelete(int index) const {
  return Send(lb::DeleteString, static_cast<uintptr_t>(index)) != lb::Err;
}
int Control::ListCount() const { return static_cast<int>(Send(lb::GetCount)); }
void Control::ListReset() const { Send(lb::ResetContent); }
std::u16string Control::ListText(int index) const {
  return ItemText(*this, lb::GetTextLen, lb::GetText, index);
}
int Control::ListSelection() const { return static_cast<int>(Send(lb::GetCurSel)); }
bool Control::ListSelect(int index) const {
  // Index -1 always reports success, whatever the control returns for it.
  return Send(lb::SetCurSel, static_cast<uintptr_t>(index)) != lb::Err || index == -1;
}

int Control::ComboAdd(std::u16string_view text) const {
  const std::u16string s(text);
  return static_cast<int>(Send(cb::AddString, 0, TextParam(s)));
}
int Control::ComboCount() const { return static_cast<int>(Send(cb::GetCount)); }
void Control::ComboReset() const { Send(cb::ResetContent); }
std::u16string Control::ComboText(int index) const {
  return ItemText(*this, cb::GetLbTextLen, cb::GetLbText, index);
}
int Control::ComboSelection() const { return static_cast<int>(Send(cb::GetCurSel)); }
bool Control::ComboSelect(int index) const {
  return Send(cb::SetCurSel, static_cast<uintptr_t>(index)) != cb::Err || index == -1;
}

int Control::Check() const { return static_cast<int>(Send(bm::GetCheck)); }
void Control::SetCheck(int state) const { Send(bm::SetCheck, static_cast<uintptr_t>(state)); }

void Control::SetAddress(uint32_t address) const {
  Send(ipm::SetAddress, 0, static_cast<intptr_t>(address));
}
// A null `address` is allowed; the returned value is the control's count of filled fields, and
// `value` stays 0 if the control writes nothing.
int Control::GetAddress(uint32_t* address) const {
  uint32_t value = 0;
  const int fields = static_cast<int>(Send(ipm::GetAddress, 0, reinterpret_cast<intptr_t>(&value)));
  if (address) *address = value;
  return fields;
}
void Control::ClearAddress() const { Send(ipm::ClearAddress); }
bool Control::IsBlank() const { return Send(ipm::IsBlank) != 0; }

// ---- DialogRef ----

void DialogRef::SetDefaultId(int id) const {
  b_.SendMessage(hwnd_, dm::SetDefId, static_cast<uintptr_t>(id), 0);
}

int DialogRef::DefaultId() const {
  const intptr_t r = b_.SendMessage(hwnd_, dm::GetDefId, 0, 0);
  // The reply packs the id in the low word and a marker in the high word; MakeWParam(1,
  // dm::HasDefId) gives 1, and any reply without the marker gives 0.
  return HiWord(static_cast<uintptr_t>(r)) == dm::HasDefId ? LoWord(static_cast<uintptr_t>(r)) : 0;
}

void DialogRef::GotoControl(int id) const {
  const Hwnd control = b_.GetDlgItem(hwnd_, id);
  // An lparam of 1 tells the dialog manager that wparam is a control handle, so focus moves as the
  // dialog manager would move it.
  if (control) b_.SendMessage(hwnd_, wm::NextDlgCtl, control, 1);
}

int DialogRef::FocusedId() const {
  const Hwnd focus = b_.GetFocus();
  if (focus == 0) return 0;
  // Walks up from the focused window; only focus inside this dialog yields an id, and focus on the
  // dialog itself yields 0.
  for (Hwnd h = focus; h != 0; h = b_.GetParent(h))
    if (h == hwnd_) return focus == hwnd_ ? 0 : b_.GetDlgCtrlID(focus);
  return 0;
}

// ---- Dialog ----

intptr_t Dialog::DoModal(Hwnd owner) {
  // One window per object: a second DoModal while a window exists fails with -1.
  if (exists()) return -1;
  Backend& b = backend();
  // The owner takes no input while the dialog runs (its own loop, so that the program's
  // pre-translation sees every message, as in the main loop).
  const bool owner_was_enabled = owner != 0 && b.IsWindowEnabled(owner);
  modal_ = true;
  ended_ = false;
  result_ = -1;
  if (b.CreateDialogParam(app().resource_module(), template_id_, owner, this) == 0) {
    // Cleared so that a later EndDialog destroys the window instead of only setting a flag.
    modal_ = false;
    return -1;
  }
  const Hwnd self = hwnd();
  // A modal dialog is shown even when its template is not visible.
  if (!b.IsWindowVisible(self)) b.ShowWindow(self, kSwShowNormal);
  if (owner_was_enabled) b.EnableWindow(owner, false);
  b.BeginModal(self);
  // Stops on EndDialog, or when the dialog's window was destroyed by another path.
  while (!ended_ && b.IsWindow(self)) {
    Msg msg;
    if (!b.GetMessage(msg)) {
      // A quit taken here is posted again, so the outer loop also ends with the same exit code.
      if (msg.message == wm::Quit) b.PostQuitMessage(static_cast<int>(msg.wparam));
      break;
    }
    ProcessMessage(b, msg);
  }
  // The second argument is true unless the loop stopped on GetMessage while the window still
  // existed.
  b.EndModal(self, ended_ || !b.IsWindow(self));
  if (owner_was_enabled) b.EnableWindow(owner, true);
  if (b.IsWindow(self)) b.DestroyWindow(self);
  modal_ = false;
  // -1 unless EndDialog ran: a window destroyed otherwise, or a quit that broke the loop, gives
  // -1.
  return ended_ ? result_ : -1;
}

bool Dialog::Create(Hwnd parent) {
  if (exists()) return false;
  modal_ = false;
  return backend().CreateDialogParam(app().resource_module(), template_id_, parent, this) != 0;
}

// Modal: only records the result, and DoModal's loop then sees ended_ and tears down. Modeless:
// destroys the window at once.
void Dialog::EndDialog(intptr_t result) {
  if (modal_) {
    ended_ = true;
    result_ = result;
    return;
  }
  DestroyWindow();
}

bool Dialog::PreTranslateMessage(Msg& msg) {
  return exists() && backend().IsDialogMessage(hwnd(), msg);
}

intptr_t Dialog::WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam, bool& handled) {
  switch (msg) {
    case wm::InitDialog:
      // In the dialog-manager convention, a true result lets the system give focus to the first
      // control; a handler that set focus itself returns false.
      return OnInitDialog() ? 1 : 0;
    case wm::Command: {
      const uint16_t id = LoWord(wparam);
      // OnCommand gets the first chance; ids 1 and 2 fall back to OnOK and OnCancel only when it
      // declines, and any other id goes to the system.
      if (OnCommand(id, HiWord(wparam), static_cast<Hwnd>(lparam))) return 0;
      if (id == kIdOk) OnOK();
      else if (id == kIdCancel) OnCancel();
      else handled = false;
      return 0;
    }
    case wm::Close:
      handled = false;  // the dialog manager turns it into command 2
      return 0;
    case wm::Paint:
      // Paints only when minimised with an icon set; otherwise the system's default painting runs.
      if (!PaintMinimisedIcon()) handled = false;
      return 0;
    case wm::QueryDragIcon:
      // With no icon the system supplies its default drag icon.
      if (icon_ == 0) handled = false;
      return static_cast<intptr_t>(icon_);
    default:
      return Window::WindowProc(msg, wparam, lparam, handled);
  }
}

void Dialog::SetIcon(Hicon icon) {
  icon_ = icon;
  // In the wm::SetIcon wparam, 1 selects the large icon and 0 the small one.
  constexpr uintptr_t kSmall = 0, kBig = 1;
  SendMessage(wm::SetIcon, kBig, static_cast<intptr_t>(icon));
  SendMessage(wm::SetIcon, kSmall, static_cast<intptr_t>(icon));
}

bool Dialog::PaintMinimisedIcon() {
  Backend& b = backend();
  if (icon_ == 0 || !b.IsIconic(hwnd())) return false;
  const Hdc dc = b.BeginPaint(hwnd());
  b.SendMessage(hwnd(), wm::IconEraseBkgnd, dc, 0);
  const Point client = b.GetClientSize(hwnd()), size = b.GetIconSize();
  // Centres the icon, with the +1 rounding an odd gap upward: a 37-wide client and a 32-wide icon
  // give (37-32+1)/2 = 3.
  b.DrawIcon(dc, (client.x - size.x + 1) / 2, (client.y - size.y + 1) / 2, icon_);
  b.EndPaint(hwnd(), dc);
  return true;
}

bool AnswersDirectly(uint32_t msg) {
  // For these messages a dialog procedure's return value is the answer itself rather than a
  // handled flag; the range takes in every control-colour message from 0x132 to 0x138.
  return msg == wm::InitDialog || msg == wm::CharToItem || msg == wm::CompareItem ||
         msg == wm::VKeyToItem || msg == wm::QueryDragIcon ||
         (msg >= wm::CtlColorMsgBox && msg <= wm::CtlColorStatic);
}

// The standard ids 1 and 2 become DoModal's result.
void Dialog::OnOK() { EndDialog(kIdOk); }
void Dialog::OnCancel() { EndDialog(kIdCancel); }

}  // namespace zev::ui
