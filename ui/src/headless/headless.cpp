/*
 * Simulates a window system in memory so a program's windows and dialogs run without a screen.
 * Each window is a Node in nodes_ under its handle. Dialogs and their controls are built from
 * resource templates; controls answer messages through ControlMessage, and other windows reach
 * their MessageHandler, with default dialog processing behind it. Posted messages wait in queue_
 * until RunUntilIdle or GetMessage drains them, and virtual time moves only through Advance and
 * Sleep, which queue due timers. Person-side calls such as Click, Type and PressKey change control
 * state, notify the dialog, then drain the queue; refusals go to complaints.
 */
#include "zev/ui/headless.h"

#include <algorithm>
#include <array>

#include "zev/platform/resource_library.h"
#include "zev/platform/text.h"
#include "zev/ui/application.h"
#include "zev/ui/controls.h"

namespace zev::ui {

// One window of any kind. Its fields are grouped by the kinds that use them, and the Node stays in
// nodes_ under its handle until DestroyWindow erases it.
struct HeadlessBackend::Node {
  enum class Kind { TopLevel, Dialog, Control } kind = Kind::TopLevel;
  Hwnd hwnd = 0;
  Hwnd parent = 0;
  std::u16string cls;  // controls: the class the template names
  int id = 0;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  std::u16string text;
  MessageHandler* handler = nullptr;
  // Marked on a whole subtree as DestroyWindow starts, so a second destroy of any of those windows
  // returns false and FindDialogs leaves them out.
  bool destroying = false;
  // Dialogs.
  uint16_t template_id = 0;
  Hmodule module = 0;
  // 0 means no default. It is set from the first DEFPUSHBUTTON in the template and changed by
  // SetDefault.
  int default_id = 0;
  std::vector<Hwnd> children;  // template order, which is the tab order
  // Controls.
  std::vector<std::u16string> items;
  // -1 for none, else an index into items that row inserts and deletes keep in step.
  int selection = -1;
  int check = 0;
  std::array<int, 4> ip{-1, -1, -1, -1};  // -1: a blank field
  intptr_t image = 0;
  // Top-level windows and dialogs.
  bool iconic = false;
  Point client;

  // Compares class names ignoring the case of A to Z only, so "BUTTON" matches "Button", but other
  // characters must match exactly.
  bool Is(std::u16string_view name) const {
    if (cls.size() != name.size()) return false;
    for (size_t i = 0; i < cls.size(); ++i) {
      auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
      if (lower(cls[i]) != lower(name[i])) return false;
    }
    return true;
  }
  uint32_t button_kind() const { return style & bs::TypeMask; }
  // True for a Button whose bits under TypeMask are the plain or the default push kind.
  bool IsPushButton() const {
    return Is(kClassButton) && (button_kind() == bs::PushButton || button_kind() == bs::DefPushButton);
  }
};

namespace {

// A numeric atom listed below gives the standard class spelling, and any other atom gives "#" and
// its decimal digits. A textual class comes back unchanged.
std::u16string ClassName(const resources::ResId& cls) {
  if (auto atom = resources::ResIdNumber(cls)) {
    switch (static_cast<resources::ControlAtom>(*atom)) {
      case resources::ControlAtom::Button: return std::u16string(kClassButton);
      case resources::ControlAtom::Edit: return std::u16string(kClassEdit);
      case resources::ControlAtom::Static: return std::u16string(kClassStatic);
      case resources::ControlAtom::ListBox: return std::u16string(kClassListBox);
      case resources::ControlAtom::ScrollBar: return u"ScrollBar";
      case resources::ControlAtom::ComboBox: return std::u16string(kClassComboBox);
    }
    return u"#" + platform::Utf8ToUtf16(std::to_string(*atom));
  }
  return resources::ResIdText(cls);
}

// Reads lparam as a zero-terminated string; callers turn a null into empty text.
const char16_t* TextArg(intptr_t lparam) { return reinterpret_cast<const char16_t*>(lparam); }

// Copies a text into a caller's buffer of `capacity` characters, as WM_GETTEXT does.
intptr_t CopyOut(const std::u16string& text, size_t capacity, intptr_t lparam) {
  auto* out = reinterpret_cast<char16_t*>(lparam);
  if (!out || capacity == 0) return 0;
  // Text "hello" into capacity 4 copies "hel", terminates at out[3] and returns 3.
  const size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
  return static_cast<intptr_t>(n);
}

std::u16string FormatAddress(const std::array<int, 4>& f) {
  std::u16string s;
  for (size_t i = 0; i < 4; ++i) {
    if (i) s += u'.';
    // A blank field stays empty between its dots: {10, -1, 0, 5} gives "10..0.5".
    if (f[i] >= 0) s += platform::Utf8ToUtf16(std::to_string(f[i]));
  }
  return s;
}

// The control reads dotted text field by field; a number above 255 is taken as 255.
std::array<int, 4> ParseAddress(std::u16string_view text) {
  std::array<int, 4> f{-1, -1, -1, -1};
  size_t field = 0;
  for (char16_t c : text) {
    if (c == u'.') {
      if (++field == 4) break;
      continue;
    }
    if (c < u'0' || c > u'9') continue;
    // Digits build the current field from 0 even when it was blank, and other characters are
    // skipped. "10.300.x.5" gives {10, 255, -1, 5}, and a fourth dot ends the parse.
    f[field] = std::min(255, std::max(f[field], 0) * 10 + (c - u'0'));
  }
  return f;
}

// The answer used when message_box_answers is empty: Abort, Yes or Retry for those button sets,
// and OK for every other set.
int DefaultAnswer(uint32_t type) {
  switch (type & mb::ButtonsMask) {
    case mb::AbortRetryIgnore: return kIdAbort;
    case mb::YesNoCancel:
    case mb::YesNo: return kIdYes;
    case mb::RetryCancel: return kIdRetry;
    default: return kIdOk;
  }
}

std::vector<ShownMenuItem> Shown(const std::vector<resources::MenuItem>& items) {
  std::vector<ShownMenuItem> out;
  for (const resources::MenuItem& m : items)
    out.push_back({m.id, m.text, m.separator, m.grayed, m.checked, Shown(m.children)});
  return out;
}

// Searches popups recursively. A popup entry itself never matches, nor does a separator or a
// grayed item.
bool Choosable(const std::vector<resources::MenuItem>& items, uint32_t id) {
  for (const resources::MenuItem& m : items) {
    if (m.popup ? Choosable(m.children, id) : (!m.separator && !m.grayed && m.id == id)) return true;
  }
  return false;
}

std::string U8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

}  // namespace

// The program's own resources become module 1. The default loader returns null when the object
// cannot be loaded, and LoadLibrary answers that with 0.
HeadlessBackend::HeadlessBackend(std::shared_ptr<const resources::ResImage> program) {
  modules_.push_back(std::move(program));
  library_loader = [](std::u16string_view path) -> std::shared_ptr<const resources::ResImage> {
    const auto bytes = platform::LoadResourceObject(path);
    if (!bytes) return nullptr;
    return resources::ResImage::FromStatic(*bytes);  // the object stays loaded for good
  };
}

namespace {
HeadlessBackend* g_process_window_system = nullptr;
}  // namespace

void HeadlessBackend::ServeProcess() { g_process_window_system = this; }

HeadlessBackend::~HeadlessBackend() {
  // The global is cleared only while it still points here, so destroying another backend leaves
  // the served one in place.
  if (g_process_window_system == this) g_process_window_system = nullptr;
}

// Handles are 1-based positions in modules_, which leaves 0 for no module. Modules are never
// removed here, so a handle stays valid for the backend's life.
Hmodule HeadlessBackend::AddModule(std::shared_ptr<const resources::ResImage> module) {
  modules_.push_back(std::move(module));
  return modules_.size();
}

const resources::ResImage* HeadlessBackend::Module(Hmodule module) const {
  if (module == 0 || module > modules_.size()) return nullptr;
  return modules_[module - 1].get();
}

HeadlessBackend::Node* HeadlessBackend::Find(Hwnd hwnd) const {
  const auto it = nodes_.find(hwnd);
  return it == nodes_.end() ? nullptr : it->second.get();
}

// Climbs parents from a control to the first window that is not a control. A dialog or top-level
// window gives itself, and a missing parent gives null.
HeadlessBackend::Node* HeadlessBackend::DialogOf(Hwnd hwnd) const {
  Node* n = Find(hwnd);
  while (n && n->kind == Node::Kind::Control) n = Find(n->parent);
  return n;
}

// handled starts true, and the handler may clear it to ask for default processing. A window
// without a handler reports unhandled, so SendMessage falls back.
intptr_t HeadlessBackend::Call(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam,
                               bool& handled) {
  Node* n = Find(hwnd);
  if (!n || !n->handler) {
    handled = false;
    return 0;
  }
  handled = true;
  return n->handler->HandleMessage(hwnd, msg, wparam, lparam, handled);
}

// ---- time ----

void HeadlessBackend::PostTimer(const Timer& t) {
  // At most one WM_TIMER for a given window and id waits in the queue; a later expiry adds
  // nothing.
  for (const Msg& m : queue_)
    if (m.hwnd == t.hwnd && m.message == wm::Timer && m.wparam == t.id) return;  // coalesced
  queue_.push_back({t.hwnd, wm::Timer, t.id, 0});
}

// Queues each due timer once and moves its due time past until by whole periods: due 100, period
// 30 and until 170 give one message and a due time of 190.
void HeadlessBackend::QueueDueTimers(uint64_t until) {
  for (Timer& t : timers_) {
    if (t.due > until) continue;
    PostTimer(t);
    while (t.due <= until) t.due += t.period;
  }
}

// Fires timers one at a time in due order, setting now_ to each expiry before its message is
// handled. A 50 ms timer set at 0 followed by Advance(120) fires at 50 and 100, then now_ ends at
// 120.
void HeadlessBackend::Advance(uint32_t ms) {
  const uint64_t target = now_ + ms;
  RunUntilIdle();
  for (;;) {
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const Timer& a, const Timer& b) { return a.due < b.due; });
    // The earliest timer is searched again after each message, since handlers may have added,
    // changed or removed timers.
    if (next == timers_.end() || next->due > target) break;
    now_ = next->due;
    const Timer t = *next;
    next->due += next->period;
    PostTimer(t);
    RunUntilIdle();  // a handler may kill or reset timers
  }
  now_ = target;
  RunUntilIdle();
}

// Unlike Advance, no message is handled here, and a timer due several times is queued once. The
// messages wait for the next pump.
void HeadlessBackend::Sleep(uint32_t ms) {
  now_ += ms;
  QueueDueTimers(now_);
}

// Drains the queue completely, including anything that handlers post while it runs.
void HeadlessBackend::RunUntilIdle() {
  Msg m;
  while (PeekMessage(m, true)) ProcessMessage(*this, m);
}

// ---- the person ----

bool HeadlessBackend::CanBeUsed(Hwnd dialog, int id, Node** control) {
  // Checks in order that the dialog exists and is visible and enabled, then that control id exists
  // and is visible and enabled. The first failure is recorded in complaints and returns false;
  // *control is set only on success.
  auto refuse = [&](const char* why) {
    complaints.push_back("control " + std::to_string(id) + ": " + why);
    return false;
  };
  if (!Find(dialog)) return refuse("its dialog does not exist");
  if (!IsWindowVisible(dialog) || !IsWindowEnabled(dialog)) return refuse("its dialog is hidden or disabled");
  const Hwnd c = GetDlgItem(dialog, id);
  if (!c) return refuse("no such control");
  if (!IsWindowVisible(c)) return refuse("hidden");
  if (!IsWindowEnabled(c)) return refuse("disabled");
  *control = Find(c);
  return true;
}

bool HeadlessBackend::Click(Hwnd dialog, int id) {
  Node* c = nullptr;
  if (!CanBeUsed(dialog, id, &c)) return false;
  const Hwnd ch = c->hwnd;
  // A group box is a Button that takes no click, so it falls to the complaint below.
  if (c->Is(kClassButton) && c->button_kind() != bs::GroupBox) {
    SetFocus(ch);  // a button takes the focus as the mouse goes down on it
    // The focus notification can run handlers that destroy the control; the click then counts as
    // done once the queue is drained.
    c = Find(ch);
    if (!c) {
      RunUntilIdle();
      return true;
    }
    switch (c->button_kind()) {
      // Plain auto boxes toggle between 0 and 1, and three-state boxes cycle 0, 1, 2, 0.
      case bs::AutoCheckBox: c->check = c->check ? 0 : 1; break;
      case bs::AutoThreeState: c->check = (c->check + 1) % 3; break;
      case bs::AutoRadioButton: {
        // The group runs from the last control with WS_GROUP up to the next one.
        Node* d = Find(c->parent);
        auto& kids = d->children;
        auto pos = std::find(kids.begin(), kids.end(), ch) - kids.begin();
        ptrdiff_t first = pos;
        while (first > 0 && !(Find(kids[static_cast<size_t>(first)])->style & ws::Group)) --first;
        for (size_t i = static_cast<size_t>(first); i < kids.size(); ++i) {
          Node* k = Find(kids[i]);
          if (i > static_cast<size_t>(first) && (k->style & ws::Group)) break;
          // Only auto radio buttons lose their check; other controls in the group keep theirs.
          if (k->Is(kClassButton) && k->button_kind() == bs::AutoRadioButton) k->check = 0;
        }
        c->check = 1;
        break;
      }
      default: break;
    }
    // Sent after the state change, so a handler asking BM_GETCHECK sees the new value.
    Notify(ch, bn::Clicked);
  } else if (c->Is(kClassStatic) && (c->style & 0x100)) {  // SS_NOTIFY: STN_CLICKED
    Notify(ch, 0);
  } else {
    // Any other class, or a static without that style, refuses the click.
    complaints.push_back("control " + std::to_string(id) + ": does not answer a click");
    return false;
  }
  RunUntilIdle();
  return true;
}

// Types into an editable edit, a combo box other than a drop-down list, or an IP address control,
// replacing the whole text. Read-only edits and drop-down lists refuse, and the refusal is
// recorded in complaints.
bool HeadlessBackend::Type(Hwnd dialog, int id, std::u16string_view text) {
  Node* c = nullptr;
  if (!CanBeUsed(dialog, id, &c)) return false;
  const bool edit = c->Is(kClassEdit) && !(c->style & es::ReadOnly);
  const bool combo = c->Is(kClassComboBox) && (c->style & cbs::TypeMask) != cbs::DropDownList;
  const bool address = c->Is(kClassIpAddress);
  if (!edit && !combo && !address) {
    complaints.push_back("control " + std::to_string(id) + ": takes no typing");
    return false;
  }
  const Hwnd ch = c->hwnd;
  SetFocus(ch);
  if (!Find(ch)) return true;
  SetWindowText(ch, text);
  // Combo boxes report CBN_EDITCHANGE; edits and IP address controls report EN_CHANGE.
  Notify(ch, combo ? cbn::EditChange : en::Change);
  RunUntilIdle();
  return true;
}

// Sets the selection directly rather than through the row messages. The index must be a row of a
// list or combo box, or the refusal is recorded.
bool HeadlessBackend::SelectItem(Hwnd dialog, int id, int index) {
  Node* c = nullptr;
  if (!CanBeUsed(dialog, id, &c)) return false;
  const bool list = c->Is(kClassListBox);
  if ((!list && !c->Is(kClassComboBox)) || index < 0 || static_cast<size_t>(index) >= c->items.size()) {
    complaints.push_back("control " + std::to_string(id) + ": no row " + std::to_string(index));
    return false;
  }
  const Hwnd ch = c->hwnd;
  SetFocus(ch);
  c = Find(ch);
  if (!c) return true;
  c->selection = index;
  if (!list) c->text = c->items[static_cast<size_t>(index)];
  // A combo box always reports the change, and a list box only with LBS_NOTIFY.
  if (!list) Notify(ch, cbn::SelChange);
  else if (c->style & lbs::Notify) Notify(ch, lbn::SelChange);
  RunUntilIdle();
  return true;
}

bool HeadlessBackend::DoubleClickItem(Hwnd dialog, int id, int index) {
  if (!SelectItem(dialog, id, index)) return false;
  // The control is looked up again because handlers run by SelectItem may have destroyed it. On a
  // combo box only the selection happens.
  const Hwnd ch = GetDlgItem(dialog, id);
  if (Node* c = Find(ch); c && c->Is(kClassListBox) && (c->style & lbs::Notify)) Notify(ch, lbn::DblClk);
  RunUntilIdle();
  return true;
}

bool HeadlessBackend::FocusControl(Hwnd dialog, int id) {
  Node* c = nullptr;
  if (!CanBeUsed(dialog, id, &c)) return false;
  SetFocus(c->hwnd);
  RunUntilIdle();
  return true;
}

// The keys go to the focused window, or else the foreground one. shift_down_ holds during the pump
// so IsDialogMessage can move Tab backwards, and both key fields reset afterwards.
void HeadlessBackend::PressKey(uint16_t key, bool shift) {
  const Hwnd target = focus_ ? focus_ : foreground_;
  if (!target) {
    complaints.push_back("a key was pressed with no window to take it");
    return;
  }
  key_down_ = key;
  shift_down_ = shift;
  PostMessage(target, wm::KeyDown, key, 0);
  PostMessage(target, wm::KeyUp, key, 0);
  RunUntilIdle();
  key_down_ = 0;
  shift_down_ = false;
}

// The first icon with this id gets its callback message, with the id as wparam and the mouse
// message as lparam. An icon without a callback message still drains the queue but posts nothing.
void HeadlessBackend::TrayMouse(uint32_t icon_id, uint32_t mouse_message) {
  for (const TrayIcon& t : tray_) {
    if (t.id != icon_id) continue;
    if (t.callback_message) PostMessage(t.owner, t.callback_message, icon_id, mouse_message);
    RunUntilIdle();
    return;
  }
  complaints.push_back("no tray icon " + std::to_string(icon_id) + " to click");
}

void HeadlessBackend::TrayClick(uint32_t icon_id) {
  TrayMouse(icon_id, wm::LButtonDown);
  TrayMouse(icon_id, wm::LButtonUp);
}

// Each mouse message is posted and drained on its own, in the order down, up, double-click, up.
void HeadlessBackend::TrayDoubleClick(uint32_t icon_id) {
  TrayMouse(icon_id, wm::LButtonDown);
  TrayMouse(icon_id, wm::LButtonUp);
  TrayMouse(icon_id, wm::LButtonDblClk);
  TrayMouse(icon_id, wm::LButtonUp);
}

void HeadlessBackend::TrayRightClick(uint32_t icon_id) {
  TrayMouse(icon_id, wm::RButtonDown);
  TrayMouse(icon_id, wm::RButtonUp);
}

// One script per template id, a later one replacing an earlier one. GetMessage runs it once for
// each modal dialog of that template.
void HeadlessBackend::OnModal(uint16_t template_id, std::function<void(Hwnd)> script) {
  modal_scripts_[template_id] = std::move(script);
}

// ---- queries ----

std::vector<Hwnd> HeadlessBackend::ZOrder(bool visible_only) const {
  // Front window first, since RaiseTop puts a raised window at the start of zorder_.
  std::vector<Hwnd> out;
  for (Hwnd h : zorder_) {
    const Node* n = Find(h);
    if (n && (!visible_only || (n->style & ws::Visible))) out.push_back(h);
  }
  return out;
}

std::vector<Hwnd> HeadlessBackend::FindDialogs(uint16_t template_id) const {
  std::vector<Hwnd> out;
  for (const auto& [h, n] : nodes_)
    if (n->kind == Node::Kind::Dialog && n->template_id == template_id && !n->destroying) out.push_back(h);
  return out;
}

std::optional<uint16_t> HeadlessBackend::TemplateOf(Hwnd dialog) const {
  const Node* n = Find(dialog);
  if (!n || n->kind != Node::Kind::Dialog) return std::nullopt;
  return n->template_id;
}

std::optional<uint16_t> HeadlessBackend::IconId(Hicon icon) const {
  const auto it = icons_.find(icon);
  if (it == icons_.end()) return std::nullopt;
  return it->second.second;
}

std::vector<Hwnd> HeadlessBackend::Children(Hwnd dialog) const {
  const Node* n = Find(dialog);
  return n ? n->children : std::vector<Hwnd>{};
}

std::u16string HeadlessBackend::ClassOf(Hwnd hwnd) const {
  const Node* n = Find(hwnd);
  return n ? n->cls : std::u16string();
}

uint32_t HeadlessBackend::StyleOf(Hwnd hwnd) const {
  const Node* n = Find(hwnd);
  return n ? n->style : 0;
}

// Returns a copy of the rows of the first child with this id, or no rows.
std::vector<std::u16string> HeadlessBackend::Items(Hwnd dialog, int id) const {
  const Node* d = Find(dialog);
  if (!d) return {};
  for (Hwnd h : d->children)
    if (const Node* c = Find(h); c && c->id == id) return c->items;
  return {};
}

// One line for the dialog, then one per child: two spaces, the id, the class and the quoted text,
// followed by words such as hidden, disabled, focused, default and checked. Rows follow on the
// child's line, " *" before the selected one and " |" before the others.
std::string HeadlessBackend::Describe(Hwnd dialog) const {
  const Node* d = Find(dialog);
  if (!d) return "(no window)\n";
  std::string s = "dialog " + std::to_string(d->template_id) + " \"" + U8(d->text) + "\"" +
                  ((d->style & ws::Visible) ? "" : " hidden") + "\n";
  for (Hwnd h : d->children) {
    const Node* c = Find(h);
    s += "  " + std::to_string(c->id) + " " + U8(c->cls) + " \"" + U8(c->text) + "\"";
    if (!(c->style & ws::Visible)) s += " hidden";
    if (c->style & ws::Disabled) s += " disabled";
    if (focus_ == h) s += " focused";
    if (d->default_id == c->id && c->id != 0) s += " default";
    if (c->Is(kClassButton) && c->check) s += " checked";
    if (c->Is(kClassIpAddress)) s += " [" + U8(FormatAddress(c->ip)) + "]";
    for (size_t i = 0; i < c->items.size(); ++i)
      s += std::string(static_cast<int>(i) == c->selection ? " *" : " |") + U8(c->items[i]);
    s += "\n";
  }
  return s;
}

// The handler is owned by pages_ and lives as long as the backend.
Hwnd HeadlessBackend::CreatePage(Hmodule module, uint16_t template_id, DialogProc proc, Hwnd parent) {
  pages_.push_back(std::make_unique<DialogProcHandler>(*this, std::move(proc)));
  return CreateDialogParam(module, template_id, parent, pages_.back().get());
}

// ---- windows ----

Hwnd HeadlessBackend::CreateWindowEx(uint32_t ex_style, std::u16string_view title, uint32_t style,
                                     Hwnd parent, MessageHandler* handler) {
  // The window starts hidden so WM_CREATE runs before it is shown. The call answers 0 if the
  // handler destroys the window or returns a handled -1 from WM_CREATE.
  auto n = std::make_unique<Node>();
  n->kind = Node::Kind::TopLevel;
  n->hwnd = NewHandle();
  n->parent = parent;
  n->style = style & ~ws::Visible;
  n->ex_style = ex_style;
  n->text = std::u16string(title);
  n->handler = handler;
  const Hwnd h = n->hwnd;
  nodes_[h] = std::move(n);
  zorder_.push_back(h);
  bool handled = true;
  const intptr_t r = Call(h, wm::Create, 0, 0, handled);
  if (!Find(h)) return 0;
  if (handled && r == -1) {
    DestroyWindow(h);
    return 0;
  }
  if (style & ws::Visible) ShowWindow(h, kSwShow);
  return h;
}

Hwnd HeadlessBackend::CreateDialogParam(Hmodule module, uint16_t template_id, Hwnd parent,
                                        MessageHandler* handler) {
  // A missing module or a template that fails to load is recorded in complaints and returns 0.
  const resources::ResImage* m = Module(module);
  std::string error;
  const auto t = m ? m->Dialog(template_id, &error) : std::nullopt;
  if (!t) {
    complaints.push_back("dialog " + std::to_string(template_id) + " cannot be created: " +
                         (m ? error : "no such module"));
    return 0;
  }
  auto d = std::make_unique<Node>();
  d->kind = Node::Kind::Dialog;
  d->hwnd = NewHandle();
  d->parent = parent;
  d->style = t->style & ~ws::Visible;  // shown after WM_INITDIALOG
  d->ex_style = t->ex_style;
  d->text = t->title;
  d->handler = handler;
  d->template_id = template_id;
  d->module = module;
  d->client = {t->cx, t->cy};
  const Hwnd dh = d->hwnd;
  for (const resources::DialogItem& item : t->items) {
    auto c = std::make_unique<Node>();
    c->kind = Node::Kind::Control;
    c->hwnd = NewHandle();
    c->parent = dh;
    c->cls = ClassName(item.window_class);
    // A class matching a known name in any A-Z case takes that name's own spelling, which ClassOf
    // and Describe then show.
    for (std::u16string_view known : {kClassButton, kClassEdit, kClassStatic, kClassListBox,
                                      kClassComboBox, kClassIpAddress})
      if (c->Is(known)) c->cls = std::u16string(known);
    c->id = item.id;
    c->style = item.style;
    c->ex_style = item.ex_style;
    if (auto image = resources::ResIdNumber(item.title)) c->image = *image;
    else c->text = resources::ResIdText(item.title);
    // An IP address control keeps its text only as parsed fields.
    if (c->Is(kClassIpAddress)) c->ip = ParseAddress(c->text), c->text.clear();
    // The first DEFPUSHBUTTON in template order becomes the default.
    if (d->default_id == 0 && c->Is(kClassButton) && c->button_kind() == bs::DefPushButton)
      d->default_id = c->id;
    d->children.push_back(c->hwnd);
    nodes_[c->hwnd] = std::move(c);
  }
  nodes_[dh] = std::move(d);
  zorder_.push_back(dh);
  dialogs.push_back({dh, template_id, t->title, false});

  // The first tab stop goes to WM_INITDIALOG as wparam. It gets the focus only if the handler
  // handled the message and returned nonzero, and the dialog is shown afterwards only if its
  // template asked for it.
  const Hwnd first = NextTabStop(dh, 0, true);
  bool handled = true;
  const intptr_t r = Call(dh, wm::InitDialog, first, 0, handled);
  if (!Find(dh)) return 0;
  if (handled && r != 0 && first) SetFocus(first);
  if (t->style & ws::Visible) ShowWindow(dh, kSwShow);
  return dh;
}

// Pre-order: a window, then each child's subtree in children order.
void HeadlessBackend::CollectSubtree(Hwnd hwnd, std::vector<Hwnd>& out) const {
  out.push_back(hwnd);
  if (const Node* n = Find(hwnd))
    for (Hwnd c : n->children) CollectSubtree(c, out);
}

// Works in phases. It marks the whole subtree and sends WM_DESTROY parent first, then drops each
// window's timers, queued messages, z-order place, focus and foreground. It unlinks the window
// from a surviving parent, then erases nodes children first, with WM_NCDESTROY after each.
bool HeadlessBackend::DestroyWindow(Hwnd hwnd) {
  Node* n = Find(hwnd);
  if (!n || n->destroying) return false;
  std::vector<Hwnd> all;
  CollectSubtree(hwnd, all);
  for (Hwnd h : all) Find(h)->destroying = true;
  for (Hwnd h : all) {  // the window first, then its children
    bool handled = true;
    Call(h, wm::Destroy, 0, 0, handled);
  }
  for (Hwnd h : all) {
    std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == h; });
    std::erase_if(queue_, [&](const Msg& m) { return m.hwnd == h; });
    std::erase(zorder_, h);
    if (focus_ == h) focus_ = 0;
    if (foreground_ == h) foreground_ = 0;
  }
  // A parent that is being destroyed too is skipped, since its children list goes with it.
  if (Node* p = Find(Find(hwnd)->parent); p && !p->destroying) std::erase(p->children, hwnd);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {  // children first, then the window
    // The handler is read before the node is erased, so Find on this handle already fails while it
    // handles WM_NCDESTROY.
    MessageHandler* handler = Find(*it)->handler;
    nodes_.erase(*it);
    if (handler) {
      bool handled = true;
      handler->HandleMessage(*it, wm::NcDestroy, 0, 0, handled);
    }
  }
  if (foreground_ == 0) {
    const auto visible = ZOrder(true);
    if (!visible.empty()) foreground_ = visible.front();
  }
  return true;
}

// Only windows in zorder_ move, meaning top-level windows and dialogs; a control handle is
// ignored.
void HeadlessBackend::RaiseTop(Hwnd hwnd) {
  if (std::find(zorder_.begin(), zorder_.end(), hwnd) == zorder_.end()) return;
  std::erase(zorder_, hwnd);
  zorder_.insert(zorder_.begin(), hwnd);
}

// Answers the previous visibility. Showing a window that is not a control raises it and makes it
// foreground whatever the command, and hiding gives up focus and foreground.
bool HeadlessBackend::ShowWindow(Hwnd hwnd, int cmd) {
  Node* n = Find(hwnd);
  if (!n) return false;
  const bool was_visible = (n->style & ws::Visible) != 0;
  if (cmd == kSwHide) {
    n->style &= ~ws::Visible;
    // Hiding a dialog or top-level window also takes the focus from a control inside it.
    if (focus_ && DialogOf(focus_) == n && n->kind != Node::Kind::Control) focus_ = 0;
    if (focus_ == hwnd) focus_ = 0;
    if (foreground_ == hwnd) {
      const auto visible = ZOrder(true);
      foreground_ = visible.empty() ? 0 : visible.front();
    }
  } else {
    n->style |= ws::Visible;
    if (cmd == kSwShowMinimized || cmd == kSwMinimize || cmd == 7 /* SW_SHOWMINNOACTIVE */) n->iconic = true;
    else if (cmd == kSwShowNormal || cmd == kSwRestore || cmd == 3 /* SW_SHOWMAXIMIZED */) n->iconic = false;
    if (n->kind != Node::Kind::Control) {  // a shown top-level window comes to the front
      RaiseTop(hwnd);
      foreground_ = hwnd;
    }
  }
  return was_visible;
}

// A control needs WS_VISIBLE on itself and on its dialog; an unknown handle is not visible.
bool HeadlessBackend::IsWindowVisible(Hwnd hwnd) {
  for (Node* n = Find(hwnd); n; n = Find(n->parent)) {
    if (!(n->style & ws::Visible)) return false;
    if (n->kind != Node::Kind::Control) break;  // an owner's visibility does not count
  }
  return Find(hwnd) != nullptr;
}

bool HeadlessBackend::EnableWindow(Hwnd hwnd, bool enable) {
  Node* n = Find(hwnd);
  if (!n) return false;
  const bool was_disabled = (n->style & ws::Disabled) != 0;
  if (enable) n->style &= ~ws::Disabled;
  else n->style |= ws::Disabled;
  return was_disabled;
}

bool HeadlessBackend::IsWindowEnabled(Hwnd hwnd) {
  const Node* n = Find(hwnd);
  return n && !(n->style & ws::Disabled);
}

// An IP address control parses the text into fields, so "1.2.300" reads back from GetWindowText as
// "1.2.255.".
bool HeadlessBackend::SetWindowText(Hwnd hwnd, std::u16string_view text) {
  Node* n = Find(hwnd);
  if (!n) return false;
  if (n->kind == Node::Kind::Control && n->Is(kClassIpAddress)) n->ip = ParseAddress(text);
  else n->text = std::u16string(text);
  return true;
}

std::u16string HeadlessBackend::GetWindowText(Hwnd hwnd) {
  const Node* n = Find(hwnd);
  if (!n) return {};
  if (n->kind == Node::Kind::Control && n->Is(kClassIpAddress)) return FormatAddress(n->ip);
  return n->text;
}

Hwnd HeadlessBackend::GetDlgItem(Hwnd dialog, int id) {
  const Node* d = Find(dialog);
  if (!d) return 0;
  for (Hwnd h : d->children)
    if (const Node* c = Find(h); c && c->id == id) return h;
  return 0;
}

int HeadlessBackend::GetDlgCtrlID(Hwnd hwnd) {
  const Node* n = Find(hwnd);
  return n && n->kind == Node::Kind::Control ? n->id : 0;
}

Hwnd HeadlessBackend::GetParent(Hwnd hwnd) {
  // A control's dialog; a dialog's owner is not its parent.
  const Node* n = Find(hwnd);
  return n && n->kind == Node::Kind::Control ? n->parent : 0;
}

// Sends, rather than posts, WM_COMMAND to the control's dialog with MakeWParam(id, code), which
// puts the id in the low word, where IsDialogMessage's LoWord reads it. lparam is the control's
// handle.
void HeadlessBackend::Notify(Hwnd control, uint16_t code) {
  const Node* c = Find(control);
  if (!c || !c->parent) return;
  SendMessage(c->parent, wm::Command, MakeWParam(static_cast<uint16_t>(c->id), code),
              static_cast<intptr_t>(control));
}

// Dialogs and top-level windows hear WM_SETFOCUS or WM_KILLFOCUS through their handler. Controls
// notify their dialog, and list boxes and buttons do so only with their Notify style.
void HeadlessBackend::FocusNotification(Hwnd hwnd, bool gained) {
  Node* n = Find(hwnd);
  if (!n) return;
  if (n->kind != Node::Kind::Control) {
    bool handled = true;
    Call(hwnd, gained ? wm::SetFocus : wm::KillFocus, 0, 0, handled);
    return;
  }
  if (n->Is(kClassEdit) || n->Is(kClassIpAddress)) Notify(hwnd, gained ? en::SetFocus : en::KillFocus);
  else if (n->Is(kClassComboBox)) Notify(hwnd, gained ? cbn::SetFocus : cbn::KillFocus);
  else if (n->Is(kClassListBox) && (n->style & lbs::Notify))
    Notify(hwnd, gained ? lbn::SetFocus : lbn::KillFocus);
  else if (n->Is(kClassButton) && (n->style & bs::Notify))
    Notify(hwnd, gained ? bn::SetFocus : bn::KillFocus);
}

// focus_ changes before either notification, so handlers see the new focus; the gaining
// notification is skipped if the losing one moved the focus elsewhere. 0 clears the focus, and an
// unknown handle returns 0 and changes nothing.
Hwnd HeadlessBackend::SetFocus(Hwnd hwnd) {
  const Hwnd old = focus_;
  if (hwnd != 0 && !Find(hwnd)) return 0;
  if (hwnd == old) return old;
  focus_ = hwnd;
  if (old) FocusNotification(old, false);
  if (hwnd && focus_ == hwnd) FocusNotification(hwnd, true);
  return old;
}

bool HeadlessBackend::SetForegroundWindow(Hwnd hwnd) {
  if (!Find(hwnd)) return false;
  RaiseTop(hwnd);
  foreground_ = hwnd;
  return true;
}

bool HeadlessBackend::InvalidateRect(Hwnd hwnd, bool erase) {
  if (!Find(hwnd)) return false;
  repaints.emplace_back(hwnd, erase);
  return true;
}

bool HeadlessBackend::PostMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (hwnd != 0 && !Find(hwnd)) return false;
  queue_.push_back({hwnd, msg, wparam, lparam});
  return true;
}

// Controls answer through ControlMessage alone. Other windows go to their handler; when it leaves
// a message unhandled, dialogs fall back to DefaultDialogMessage, while other windows close on
// WM_CLOSE and answer 0 otherwise.
intptr_t HeadlessBackend::SendMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  Node* n = Find(hwnd);
  if (!n) return 0;
  if (n->kind == Node::Kind::Control) return ControlMessage(*n, msg, wparam, lparam);
  bool handled = true;
  const intptr_t r = Call(hwnd, msg, wparam, lparam, handled);
  // A window destroyed by its own handler gets no default processing.
  if (handled || !Find(hwnd)) return r;
  if (Find(hwnd)->kind == Node::Kind::Dialog) return DefaultDialogMessage(hwnd, msg, wparam, lparam);
  if (msg == wm::Close) DestroyWindow(hwnd);
  return 0;
}

// Matches buttons by id: with default 1 and SetDefault(2), button 1 returns to a push button and
// button 2 becomes the default. default_id changes even if no push button has the id.
void HeadlessBackend::SetDefault(Node& dialog, int id) {
  // The old default button loses its heavy border, the new one (a push button) gets it.
  for (Hwnd h : dialog.children) {
    Node* c = Find(h);
    if (!c->IsPushButton()) continue;
    if (c->id == dialog.default_id) c->style = (c->style & ~bs::TypeMask) | bs::PushButton;
    if (c->id == id) c->style = (c->style & ~bs::TypeMask) | bs::DefPushButton;
  }
  dialog.default_id = id;
}

bool HeadlessBackend::IsIconic(Hwnd hwnd) {
  const Node* n = Find(hwnd);
  return n && n->iconic;
}

Point HeadlessBackend::GetClientSize(Hwnd hwnd) {
  const Node* n = Find(hwnd);
  return n ? n->client : Point{};
}

void HeadlessBackend::ResizeClient(Hwnd hwnd, Point size) {
  if (Node* n = Find(hwnd)) n->client = size;
}

// Device context handles come from the next_object_ counter shared with icons and menus. erased
// stays false until WM_ICONERASEBKGND reaches the default dialog processing.
Hdc HeadlessBackend::BeginPaint(Hwnd hwnd) {
  if (!Find(hwnd)) return 0;
  const Hdc dc = next_object_++;
  paints_[dc] = {hwnd, false};
  return dc;
}

void HeadlessBackend::EndPaint(Hwnd hwnd, Hdc dc) {
  const auto it = paints_.find(dc);
  // A device context that is not open, or that belongs to another window, is recorded in
  // complaints; in the second case the paint stays open.
  if (it == paints_.end() || it->second.hwnd != hwnd) {
    complaints.push_back("EndPaint without its BeginPaint");
    return;
  }
  paints_.erase(it);
}

bool HeadlessBackend::DrawIcon(Hdc dc, int x, int y, Hicon icon) {
  const auto it = paints_.find(dc);
  if (it == paints_.end()) {
    complaints.push_back("DrawIcon outside a paint");
    return false;
  }
  drawn_icons.push_back({it->second.hwnd, x, y, icon, it->second.erased});
  return true;
}

intptr_t HeadlessBackend::DefaultDialogMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  Node* d = Find(hwnd);
  switch (msg) {
    case wm::Close: {
      // The close box is command 2, unless a disabled Cancel button stands in its way.
      const Hwnd cancel = GetDlgItem(hwnd, kIdCancel);
      // WM_CLOSE posts, rather than sends, the IDCANCEL command; lparam is 0 when the dialog has
      // no Cancel button.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessage(hwnd, wm::Command, MakeWParam(kIdCancel, bn::Clicked), static_cast<intptr_t>(cancel));
      return 0;
    }
    case wm::IconEraseBkgnd: {
      const auto it = paints_.find(static_cast<Hdc>(wparam));
      // Marks the open paint so DrawIcon records the icon as drawn on an erased background.
      if (it != paints_.end()) it->second.erased = true;
      return 1;
    }
    case dm::GetDefId:
      // The id goes in the low word and HasDefId in the high word; the answer is 0 when there is
      // no default.
      return d->default_id ? static_cast<intptr_t>(MakeWParam(static_cast<uint16_t>(d->default_id), dm::HasDefId)) : 0;
    case dm::SetDefId:
      SetDefault(*d, static_cast<int>(wparam));
      return 1;
    case wm::NextDlgCtl: {
      // With a nonzero lparam, wparam is the control to focus. Otherwise wparam 0 moves to the
      // next tab stop after the focus, and a nonzero wparam moves to the previous one.
      Hwnd target = lparam ? static_cast<Hwnd>(wparam) : NextTabStop(hwnd, focus_, wparam == 0);
      if (target && Find(target)) SetFocus(target);
      return 0;
    }
    default:
      return 0;
  }
}

// Text messages come first for every class; then the class decides, and anything it does not
// answer returns 0.
intptr_t HeadlessBackend::ControlMessage(Node& n, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  const Hwnd self = n.hwnd;
  switch (msg) {
    case wm::SetText: return SetWindowText(self, TextArg(lparam) ? TextArg(lparam) : u"");
    case wm::GetText: return CopyOut(GetWindowText(self), wparam, lparam);
    case wm::GetTextLength: return static_cast<intptr_t>(GetWindowText(self).size());
    default: break;
  }
  // List and combo boxes share this code; only the message numbers picked below differ between
  // them.
  const bool list = n.Is(kClassListBox);
  const bool combo = n.Is(kClassComboBox);
  if (list || combo) {
    auto& items = n.items;
    const auto count = static_cast<intptr_t>(items.size());
    const auto index = static_cast<intptr_t>(wparam);
    const intptr_t err = -1;
    auto insert_at = [&](intptr_t at) -> intptr_t {
      const std::u16string text(TextArg(lparam) ? TextArg(lparam) : u"");
      if (at < 0 || at > count) at = count;
      items.insert(items.begin() + at, text);
      if (n.selection >= at) ++n.selection;
      return at;
    };
    const uint32_t add = list ? lb::AddString : cb::AddString;
    const uint32_t ins = list ? lb::InsertString : cb::InsertString;
    const uint32_t del = list ? lb::DeleteString : cb::DeleteString;
    const uint32_t reset = list ? lb::ResetContent : cb::ResetContent;
    const uint32_t setsel = list ? lb::SetCurSel : cb::SetCurSel;
    const uint32_t getsel = list ? lb::GetCurSel : cb::GetCurSel;
    const uint32_t gettext = list ? lb::GetText : cb::GetLbText;
    const uint32_t getlen = list ? lb::GetTextLen : cb::GetLbTextLen;
    const uint32_t getcount = list ? lb::GetCount : cb::GetCount;
    if (msg == add) {
      if (list && (n.style & lbs::Sort)) {
        const std::u16string text(TextArg(lparam) ? TextArg(lparam) : u"");
        // Sorted list boxes insert after any equal rows, comparing code units; combo boxes and
        // unsorted lists append.
        return insert_at(std::upper_bound(items.begin(), items.end(), text) - items.begin());
      }
      return insert_at(count);
    }
    // -1 appends, and so does any other index outside 0..count.
    if (msg == ins) return insert_at(index == -1 ? count : index);
    if (msg == del) {
      if (index < 0 || index >= count) return err;
      items.erase(items.begin() + index);
      if (n.selection == index) n.selection = -1;
      else if (n.selection > index) --n.selection;
      return count - 1;
    }
    if (msg == reset) {
      items.clear();
      n.selection = -1;
      if (combo) n.text.clear();
      return 0;
    }
    if (msg == setsel) {
      // -1 clears the selection and still answers with the error value.
      if (index < 0 || index >= count) {
        n.selection = -1;
        if (combo) n.text.clear();
        return err;
      }
      n.selection = static_cast<int>(index);
      if (combo) n.text = items[static_cast<size_t>(index)];
      return index;
    }
    if (msg == getsel) return n.selection;
    if (msg == getcount) return count;
    if (msg == getlen) return index >= 0 && index < count ? static_cast<intptr_t>(items[static_cast<size_t>(index)].size()) : err;
    if (msg == gettext) {
      if (index < 0 || index >= count) return err;
      const std::u16string& t = items[static_cast<size_t>(index)];
      return CopyOut(t, t.size() + 1, lparam);  // the caller sized its buffer by the length
    }
    return 0;
  }
  if (n.Is(kClassButton)) {
    switch (msg) {
      case bm::GetCheck: return n.check;
      case bm::SetCheck: n.check = static_cast<int>(wparam); return 0;
      // Keeps the high 16 style bits and takes the low 16 from wparam: style 0x12340001 with
      // wparam 3 becomes 0x12340003.
      case bm::SetStyle: n.style = (n.style & 0xFFFF0000u) | (static_cast<uint32_t>(wparam) & 0xFFFFu); return 0;
      case bm::Click:
        if (IsWindowEnabled(self)) Notify(self, bn::Clicked);
        return 0;
      default: return 0;
    }
  }
  if (n.Is(kClassIpAddress)) {
    switch (msg) {
      case ipm::ClearAddress: n.ip = {-1, -1, -1, -1}; return 0;
      case ipm::SetAddress: {
        const auto a = static_cast<uint32_t>(lparam);
        // Fields are the bytes of lparam, first field highest: 0x0A000105 gives {10, 0, 1, 5}, and
        // no field comes out blank.
        n.ip = {int(a >> 24), int((a >> 16) & 0xFF), int((a >> 8) & 0xFF), int(a & 0xFF)};
        return 0;
      }
      case ipm::GetAddress: {
        uint32_t a = 0;
        intptr_t fields = 0;
        for (int f : n.ip) {
          // Blank fields pack as 0: {10, -1, 0, 5} gives 0x0A000005 and answers 3 filled fields.
          a = (a << 8) | static_cast<uint32_t>(f < 0 ? 0 : f);
          fields += f >= 0;
        }
        if (lparam) *reinterpret_cast<uint32_t*>(lparam) = a;
        return fields;
      }
      case ipm::IsBlank: return std::all_of(n.ip.begin(), n.ip.end(), [](int f) { return f < 0; });
      default: return 0;
    }
  }
  if (n.Is(kClassStatic)) {
    if (msg == 0x0172) {  // STM_SETIMAGE: the previous image
      const intptr_t old = n.image;
      n.image = lparam;
      return old;
    }
    if (msg == 0x0173) return n.image;  // STM_GETIMAGE
  }
  return 0;
}

// Setting an existing window and id pair restarts the timer with the new period counted from now_.
// Periods below 10 ms become 10, so an elapse of 0 fires every 10 ms.
bool HeadlessBackend::SetTimer(Hwnd hwnd, uintptr_t id, uint32_t elapse_ms) {
  if (!Find(hwnd)) return false;
  const uint32_t period = std::max<uint32_t>(elapse_ms, 10);  // the system's minimum
  for (Timer& t : timers_) {
    if (t.hwnd == hwnd && t.id == id) {
      t.period = period;
      t.due = now_ + period;
      return true;
    }
  }
  timers_.push_back({hwnd, id, period, now_ + period});
  return true;
}

// Answers whether a timer was removed; a waiting WM_TIMER for that id is dropped either way.
bool HeadlessBackend::KillTimer(Hwnd hwnd, uintptr_t id) {
  const size_t removed =
      std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  // A WM_TIMER already waiting goes with its timer.
  std::erase_if(queue_, [&](const Msg& m) {
    return m.hwnd == hwnd && m.message == wm::Timer && m.wparam == id;
  });
  return removed > 0;
}

MessageHandler* HeadlessBackend::GetHandler(Hwnd hwnd) {
  const Node* n = Find(hwnd);
  return n ? n->handler : nullptr;
}

// ---- message loop ----

bool HeadlessBackend::GetMessage(Msg& msg) {
  // Order: queued messages, then a pending quit, then serving a modal dialog. With all three
  // exhausted it answers false with an empty message.
  for (;;) {
    if (PeekMessage(msg, true)) return true;
    // WM_QUIT comes only once the queue is empty, and it answers false with the exit code as
    // wparam.
    if (quit_pending_) {
      quit_pending_ = false;
      msg = {0, wm::Quit, static_cast<uintptr_t>(quit_code_.value_or(0)), 0};
      return false;
    }
    // Nothing queued: a modal dialog waits for its person.
    if (!modal_stack_.empty() && !modal_served_.count(modal_stack_.back())) {
      // Only the top modal dialog is served, and only once. Its script runs, or without one the
      // dialog is cancelled, and the loop goes round to take whatever that posted.
      const Hwnd dialog = modal_stack_.back();
      modal_served_.insert(dialog);
      const auto t = TemplateOf(dialog);
      const auto script = t ? modal_scripts_.find(*t) : modal_scripts_.end();
      if (script != modal_scripts_.end()) {
        script->second(dialog);
      } else {
        PostMessage(dialog, wm::Command, MakeWParam(kIdCancel, bn::Clicked), 0);
      }
      continue;
    }
    msg = {};
    return false;
  }
}

bool HeadlessBackend::PeekMessage(Msg& msg, bool remove) {
  if (!queue_.empty()) {
    msg = queue_.front();
    if (remove) queue_.pop_front();
    return true;
  }
  return false;
}

void HeadlessBackend::DispatchMessage(const Msg& msg) {
  if (msg.hwnd != 0) SendMessage(msg.hwnd, msg.message, msg.wparam, msg.lparam);
}

// Searches the children cyclically for a visible, enabled WS_TABSTOP control. From child 1 of
// four, forward checks 2, 3, 0, 1 and backward checks 0, 3, 2, 1. An unknown from, including 0,
// starts the search at child 0 either way.
Hwnd HeadlessBackend::NextTabStop(Hwnd dialog, Hwnd from, bool forward) {
  const Node* d = Find(dialog);
  if (!d || d->children.empty()) return 0;
  const auto& kids = d->children;
  const size_t n = kids.size();
  size_t start = 0;
  const auto pos = std::find(kids.begin(), kids.end(), from);
  if (pos != kids.end()) start = static_cast<size_t>(pos - kids.begin()) + (forward ? 1 : n - 1);
  for (size_t k = 0; k < n; ++k) {
    const size_t i = forward ? (start + k) % n : (start + n - k) % n;
    const Node* c = Find(kids[i]);
    if ((c->style & ws::TabStop) && (c->style & ws::Visible) && !(c->style & ws::Disabled)) return kids[i];
  }
  return 0;
}

// Only messages for the dialog or one of its controls apply. KeyDown of Escape, Return or Tab is
// handled here, everything else is dispatched, and every message that applies answers true.
bool HeadlessBackend::IsDialogMessage(Hwnd dialog, Msg& msg) {
  Node* d = Find(dialog);
  if (!d || (msg.hwnd != dialog && GetParent(msg.hwnd) != dialog)) return false;
  if (msg.message == wm::KeyDown) {
    switch (msg.wparam) {
      case vk::Escape: {
        const Hwnd cancel = GetDlgItem(dialog, kIdCancel);
        if (!cancel || IsWindowEnabled(cancel))
          SendMessage(dialog, wm::Command, MakeWParam(kIdCancel, bn::Clicked), static_cast<intptr_t>(cancel));
        return true;
      }
      case vk::Return: {
        // The focused push button, else the dialog's default one, else command 1.
        int id = kIdOk;
        const Node* f = Find(focus_);
        if (f && f->parent == dialog && f->IsPushButton()) {
          id = f->id;
        } else {
          // Asked through SendMessage so a dialog procedure can answer DM_GETDEFID itself before
          // the default processing does.
          const auto r = static_cast<uintptr_t>(SendMessage(dialog, dm::GetDefId, 0, 0));
          if (HiWord(r) == dm::HasDefId) id = LoWord(r);
        }
        const Hwnd button = GetDlgItem(dialog, id);
        // A disabled target swallows Enter, which still counts as handled.
        if (!button || IsWindowEnabled(button))
          SendMessage(dialog, wm::Command, MakeWParam(static_cast<uint16_t>(id), bn::Clicked),
                      static_cast<intptr_t>(button));
        return true;
      }
      case vk::Tab:
        if (const Hwnd next = NextTabStop(dialog, focus_, !shift_down_)) SetFocus(next);
        return true;
      default: break;
    }
  }
  DispatchMessage(msg);
  return true;
}

void HeadlessBackend::BeginModal(Hwnd dialog) {
  modal_stack_.push_back(dialog);
  for (ShownDialog& s : dialogs)
    if (s.hwnd == dialog) s.modal = true;
}

// Leaving without ended records a complaint. The dialog leaves the stack wherever it sits and
// loses its served mark.
void HeadlessBackend::EndModal(Hwnd dialog, bool ended) {
  if (!ended) {
    const auto t = TemplateOf(dialog);
    complaints.push_back("modal dialog " + std::to_string(t ? *t : 0) + " was left open");
  }
  std::erase(modal_stack_, dialog);
  modal_served_.erase(dialog);
}

// ---- resources ----

Hmodule HeadlessBackend::LoadLibrary(std::u16string_view path) {
  // Every request is recorded, even when no loader is set or the load fails; a failed load answers
  // 0.
  library_requests.emplace_back(path);
  if (!library_loader) return 0;
  auto module = library_loader(path);
  return module ? AddModule(std::move(module)) : 0;
}

std::optional<std::u16string> HeadlessBackend::LoadString(Hmodule module, uint32_t id, size_t capacity) {
  const resources::ResImage* m = Module(module);
  return m ? m->LoadString(id, capacity) : std::nullopt;
}

// A repeat of the same module and id returns the handle made the first time; a module without that
// icon gives 0.
Hicon HeadlessBackend::LoadIcon(Hmodule module, uint16_t id) {
  const resources::ResImage* m = Module(module);
  if (!m || !m->HasIcon(id)) return 0;
  for (const auto& [h, key] : icons_)
    if (key.first == module && key.second == id) return h;  // shared, as LoadIcon's are
  const Hicon h = next_object_++;
  icons_[h] = {module, id};
  return h;
}

// popups runs parallel to items and holds 0 until GetSubMenu makes a handle for that position. A
// failed load is recorded in complaints.
Hmenu HeadlessBackend::LoadMenu(Hmodule module, uint16_t id) {
  const resources::ResImage* m = Module(module);
  std::string error;
  auto t = m ? m->Menu(id, &error) : std::nullopt;
  if (!t) {
    complaints.push_back("menu " + std::to_string(id) + " cannot be loaded: " + error);
    return 0;
  }
  const Hmenu h = next_object_++;
  menus_[h] = {std::move(t->items), {}, 0};
  menus_[h].popups.resize(menus_[h].items.size(), 0);
  return h;
}

// A popup's handle is made on the first request and cached in popups; its record holds a copy of
// the children and the parent menu's handle. A position out of range or one that is not a popup
// gives 0.
Hmenu HeadlessBackend::GetSubMenu(Hmenu menu, int position) {
  auto it = menus_.find(menu);
  if (it == menus_.end() || position < 0 || static_cast<size_t>(position) >= it->second.items.size())
    return 0;
  const auto pos = static_cast<size_t>(position);
  if (!it->second.items[pos].popup) return 0;
  if (it->second.popups[pos] == 0) {
    const Hmenu h = next_object_++;
    MenuObject sub{it->second.items[pos].children, {}, menu};
    sub.popups.resize(sub.items.size(), 0);
    menus_[menu].popups[pos] = h;
    menus_[h] = std::move(sub);
  }
  return menus_[menu].popups[pos];
}

// popups is copied before the erase frees this record, then each submenu is destroyed the same
// way.
void HeadlessBackend::DestroyMenuTree(Hmenu menu) {
  auto it = menus_.find(menu);
  if (it == menus_.end()) return;
  const std::vector<Hmenu> popups = it->second.popups;
  menus_.erase(it);
  for (Hmenu p : popups)
    if (p) DestroyMenuTree(p);
}

bool HeadlessBackend::DestroyMenu(Hmenu menu) {
  if (!menus_.count(menu)) return false;
  DestroyMenuTree(menu);
  return true;
}

// The choice comes from menu_choices, oldest first, with 0 meaning dismissed; a choice that cannot
// be chosen is recorded and treated as 0. With ReturnCmd the id is returned; otherwise it is
// posted as WM_COMMAND with code 0, and the call answers 1.
intptr_t HeadlessBackend::TrackPopupMenu(Hmenu menu, uint32_t flags, int x, int y, Hwnd owner) {
  const auto it = menus_.find(menu);
  if (it == menus_.end() || !Find(owner)) {
    complaints.push_back("a popup menu was tracked without a menu or an owner window");
    return 0;
  }
  ShownMenu shown{owner, {x, y}, flags, Shown(it->second.items), 0};
  if (!menu_choices.empty()) {
    const uint32_t choice = menu_choices.front();
    menu_choices.pop_front();
    if (choice != 0 && !Choosable(it->second.items, choice))
      complaints.push_back("menu item " + std::to_string(choice) + " cannot be chosen");
    else
      shown.chosen = choice;
  }
  menus.push_back(shown);
  if (flags & tpm::ReturnCmd) return shown.chosen;
  if (shown.chosen) PostMessage(owner, wm::Command, MakeWParam(static_cast<uint16_t>(shown.chosen), 0), 0);
  return 1;
}

// ---- shell and system ----

int HeadlessBackend::MessageBox(Hwnd owner, std::u16string_view text, std::u16string_view caption,
                                uint32_t type) {
  // A queued answer wins over the default. The icon and button bits of type are recorded
  // separately.
  int answer = DefaultAnswer(type);
  if (!message_box_answers.empty()) {
    answer = message_box_answers.front();
    message_box_answers.pop_front();
  }
  message_boxes.push_back({owner, std::u16string(caption), std::u16string(text), type & mb::IconMask,
                           type & mb::ButtonsMask, answer});
  return answer;
}

// Every call is recorded first. Icons are keyed by owner and id: Add fails on a duplicate or an
// unknown owner, Delete and any other op need an existing icon, and only the fields named in flags
// change.
bool HeadlessBackend::ShellNotifyIcon(NotifyOp op, const NotifyIconData& data) {
  notify_icon_calls.emplace_back(op, data);
  auto it = std::find_if(tray_.begin(), tray_.end(),
                         [&](const TrayIcon& t) { return t.owner == data.hwnd && t.id == data.id; });
  if (op == NotifyOp::Delete) {
    if (it == tray_.end()) return false;
    tray_.erase(it);
    return true;
  }
  if (op == NotifyOp::Add) {
    if (it != tray_.end() || !Find(data.hwnd)) return false;
    tray_.push_back({data.hwnd, data.id, 0, 0, {}});
    it = tray_.end() - 1;
  } else if (it == tray_.end()) {
    return false;
  }
  if (data.flags & nif::Message) it->callback_message = data.callback_message;
  if (data.flags & nif::Icon) it->icon = data.icon;
  // Text is cut to one less than the field's capacity, which leaves room for the terminator.
  if (data.flags & nif::Tip) it->tip = data.tip.substr(0, NotifyIconData::kTipChars - 1);
  // A balloon is recorded only when the Info flag comes with non-empty text.
  if ((data.flags & nif::Info) && !data.info.empty())
    balloons.push_back({data.hwnd, data.id, data.info_title.substr(0, NotifyIconData::kInfoTitleChars - 1),
                        data.info.substr(0, NotifyIconData::kInfoChars - 1), data.info_flags});
  return true;
}

// wait_depth_ never goes below 0, while wait_count_ counts every time the cursor was turned on.
void HeadlessBackend::WaitCursor(bool on) {
  if (on) {
    ++wait_depth_;
    ++wait_count_;
  } else if (wait_depth_ > 0) {
    --wait_depth_;
  }
}

}  // namespace zev::ui

#ifndef _WIN32
// The lookup of RunDialogProc (run_dialog_proc.cpp), exported by the program so that a
// library loaded into it reaches the same windows.
extern "C" __attribute__((visibility("default"))) zev::ui::Backend* zev_ui_process_window_system() {
  // Answers null until a backend calls ServeProcess, and again after that backend is destroyed.
  return zev::ui::g_process_window_system;
}
#endif
