// Windows and dialogs: made from their templates, destroyed with their children, shown,
// hidden, enabled, given texts and the focus, brought to the front, painted.
#include <algorithm>

#include "node.h"

namespace zev::ui {

using headless::ClassName;
using headless::FormatAddress;
using headless::ParseAddress;

// pages_ owns the handler for the life of the backend, so the dialog's handler pointer stays valid
// after this returns.
Hwnd HeadlessBackend::CreatePage(Hmodule module, uint16_t template_id, DialogProc proc, Hwnd parent) {
  pages_.push_back(std::make_unique<DialogProcHandler>(*this, std::move(proc)));
  return CreateDialogParam(module, template_id, parent, pages_.back().get());
}

// The node is registered and placed last in the z-order before WM_CREATE, so the handler can
// already query it. Visible is held back and applied afterwards through ShowWindow, which also
// raises the window and makes it foreground. If the handler destroys the window during create, or
// returns -1 with handled set, the result is 0.
Hwnd HeadlessBackend::CreateWindowEx(uint32_t ex_style, std::u16string_view title, uint32_t style,
                                     Hwnd parent, MessageHandler* handler) {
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

// Builds the dialog node and one control node per template item. A class that Is() matches against
// a known class is given that class's spelling. A numeric title becomes the image id; any other
// title becomes text. On failure a complaint is logged and 0 is returned.
Hwnd HeadlessBackend::CreateDialogParam(Hmodule module, uint16_t template_id, Hwnd parent,
                                        MessageHandler* handler) {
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
    for (std::u16string_view known : {kClassButton, kClassEdit, kClassStatic, kClassListBox,
                                      kClassComboBox, kClassIpAddress})
      if (c->Is(known)) c->cls = std::u16string(known);
    c->id = item.id;
    c->style = item.style;
    c->ex_style = item.ex_style;
    if (auto image = resources::ResIdNumber(item.title)) c->image = *image;
    else c->text = resources::ResIdText(item.title);
    // An IP address control keeps its title only as the parsed address, and its text is cleared.
    if (c->Is(kClassIpAddress)) c->ip = ParseAddress(c->text), c->text.clear();
    // default_id is set only while still 0, so the first default push button in template order
    // wins.
    if (d->default_id == 0 && c->Is(kClassButton) && c->button_kind() == bs::DefPushButton)
      d->default_id = c->id;
    d->children.push_back(c->hwnd);
    nodes_[c->hwnd] = std::move(c);
  }
  nodes_[dh] = std::move(d);
  zorder_.push_back(dh);
  dialogs.push_back({dh, template_id, t->title, false});

  // The first tab stop is passed as WM_INITDIALOG's wparam. A handled, nonzero answer moves the
  // focus there. The dialog is shown afterwards only if its template asks for Visible.
  const Hwnd first = NextTabStop(dh, 0, true);
  bool handled = true;
  const intptr_t r = Call(dh, wm::InitDialog, first, 0, handled);
  if (!Find(dh)) return 0;
  if (handled && r != 0 && first) SetFocus(first);
  if (t->style & ws::Visible) ShowWindow(dh, kSwShow);
  return dh;
}

// Collects in preorder: the window, then each child's subtree. A handle is added even when it has
// no node.
void HeadlessBackend::CollectSubtree(Hwnd hwnd, std::vector<Hwnd>& out) const {
  out.push_back(hwnd);
  if (const Node* n = Find(hwnd))
    for (Hwnd c : n->children) CollectSubtree(c, out);
}

// The whole subtree is marked destroying first, so a DestroyWindow re-entered from a WM_DESTROY
// handler returns false. Then WM_DESTROY is sent, timers, queued messages, z-order entries, focus
// and foreground are cleared, and nodes are erased children first. Finally the foreground passes
// to the topmost visible window.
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
  // Find(hwnd) still succeeds here because no node has been erased yet. A parent that is itself
  // going away is left alone.
  if (Node* p = Find(Find(hwnd)->parent); p && !p->destroying) std::erase(p->children, hwnd);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {  // children first, then the window
    // The handler is read before the erase, and WM_NCDESTROY goes to it directly because the node
    // is already gone.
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

// Moves a known window to index 0, the top; unknown handles are ignored.
void HeadlessBackend::RaiseTop(Hwnd hwnd) {
  if (std::find(zorder_.begin(), zorder_.end(), hwnd) == zorder_.end()) return;
  std::erase(zorder_, hwnd);
  zorder_.insert(zorder_.begin(), hwnd);
}

// Returns the visibility from before the call. Hiding a dialog or top-level window drops the focus
// if it was inside it, and hands the foreground to the topmost visible window. Minimize commands
// set iconic, while normal, restore and maximize clear it; any other command leaves it unchanged.
bool HeadlessBackend::ShowWindow(Hwnd hwnd, int cmd) {
  Node* n = Find(hwnd);
  if (!n) return false;
  const bool was_visible = (n->style & ws::Visible) != 0;
  if (cmd == kSwHide) {
    n->style &= ~ws::Visible;
    if (focus_ && DialogOf(focus_) == n && n->kind != Node::Kind::Control) focus_ = 0;
    if (focus_ == hwnd) focus_ = 0;
    if (foreground_ == hwnd) {
      const auto visible = ZOrder(true);
      foreground_ = visible.empty() ? 0 : visible.front();
    }
  } else {
    n->style |= ws::Visible;
    if (cmd == kSwShowMinimized || cmd == kSwMinimize || cmd == kSwShowMinNoActive) n->iconic = true;
    else if (cmd == kSwShowNormal || cmd == kSwRestore || cmd == kSwShowMaximized) n->iconic = false;
    if (n->kind != Node::Kind::Control) {  // a shown top-level window comes to the front
      RaiseTop(hwnd);
      foreground_ = hwnd;
    }
  }
  return was_visible;
}

// Walks up through control parents only and stops at the first non-control. A visible button in a
// hidden dialog is therefore invisible, while a dialog's owner is never consulted. An unknown
// handle gives false.
bool HeadlessBackend::IsWindowVisible(Hwnd hwnd) {
  for (Node* n = Find(hwnd); n; n = Find(n->parent)) {
    if (!(n->style & ws::Visible)) return false;
    if (n->kind != Node::Kind::Control) break;  // an owner's visibility does not count
  }
  return Find(hwnd) != nullptr;
}

// Returns whether the window was disabled before this call.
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

bool HeadlessBackend::SetWindowText(Hwnd hwnd, std::u16string_view text) {
  Node* n = Find(hwnd);
  if (!n) return false;
  // An IP address control stores the parsed address, and GetWindowText formats it back.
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

// An unknown handle changes nothing and returns 0, and setting the current focus sends no
// notifications. The old window is told first. The new one is told only if focus_ still names it,
// since the first notification's handler may have moved the focus.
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

// The DC comes from the shared object counter. EndPaint must name the same window, and DrawIcon
// copies the recorded erased flag.
Hdc HeadlessBackend::BeginPaint(Hwnd hwnd) {
  if (!Find(hwnd)) return 0;
  const Hdc dc = next_object_++;
  paints_[dc] = {hwnd, false};
  return dc;
}

void HeadlessBackend::EndPaint(Hwnd hwnd, Hdc dc) {
  const auto it = paints_.find(dc);
  if (it == paints_.end() || it->second.hwnd != hwnd) {
    complaints.push_back("EndPaint without its BeginPaint");
    return;
  }
  paints_.erase(it);
}

// Each draw is logged with the painted window, taken from the DC's paint record.
bool HeadlessBackend::DrawIcon(Hdc dc, int x, int y, Hicon icon) {
  const auto it = paints_.find(dc);
  if (it == paints_.end()) {
    complaints.push_back("DrawIcon outside a paint");
    return false;
  }
  drawn_icons.push_back({it->second.hwnd, x, y, icon, it->second.erased});
  return true;
}

}  // namespace zev::ui
