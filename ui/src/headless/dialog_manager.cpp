// What the system does for a dialog its procedure leaves alone: the default button, the close
// box, the tab order and the dialog keys (Tab, Enter, Escape).
#include <algorithm>

#include "node.h"

namespace zev::ui {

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

intptr_t HeadlessBackend::DefaultDialogMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  Node* d = Find(hwnd);
  switch (msg) {
    case wm::Close: {
      // The close box is command 2, unless a disabled Cancel button stands in its way.
      const Hwnd cancel = GetDlgItem(hwnd, kIdCancel);
      if (!cancel || IsWindowEnabled(cancel))
        PostMessage(hwnd, wm::Command, MakeWParam(kIdCancel, bn::Clicked), static_cast<intptr_t>(cancel));
      return 0;
    }
    case wm::IconEraseBkgnd: {
      const auto it = paints_.find(static_cast<Hdc>(wparam));
      if (it != paints_.end()) it->second.erased = true;
      return 1;
    }
    case dm::GetDefId:
      return d->default_id ? static_cast<intptr_t>(MakeWParam(static_cast<uint16_t>(d->default_id), dm::HasDefId)) : 0;
    case dm::SetDefId:
      SetDefault(*d, static_cast<int>(wparam));
      return 1;
    case wm::NextDlgCtl: {
      Hwnd target = lparam ? static_cast<Hwnd>(wparam) : NextTabStop(hwnd, focus_, wparam == 0);
      if (target && Find(target)) SetFocus(target);
      return 0;
    }
    default:
      return 0;
  }
}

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
          const auto r = static_cast<uintptr_t>(SendMessage(dialog, dm::GetDefId, 0, 0));
          if (HiWord(r) == dm::HasDefId) id = LoWord(r);
        }
        const Hwnd button = GetDlgItem(dialog, id);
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

}  // namespace zev::ui
