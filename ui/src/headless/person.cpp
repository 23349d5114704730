// The person a test plays: clicks, typing, list rows, keys and the tray icon's mouse, each
// refused (with a complaint) when a person could not have done it.
#include <algorithm>

#include "node.h"

namespace zev::ui {

// The checks run in this order and the first failure is recorded as a complaint. *control is
// written only on success.
bool HeadlessBackend::CanBeUsed(Hwnd dialog, int id, Node** control) {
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
  if (c->Is(kClassButton) && c->button_kind() != bs::GroupBox) {
    // SetFocus can run handlers that destroy the control, so it is looked up again. If it is gone,
    // the queue is still drained and the click counts as done.
    SetFocus(ch);  // a button takes the focus as the mouse goes down on it
    c = Find(ch);
    if (!c) {
      RunUntilIdle();
      return true;
    }
    switch (c->button_kind()) {
      case bs::AutoCheckBox: c->check = c->check ? 0 : 1; break;
      // Three-state boxes cycle 0→1→2→0.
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
          if (k->Is(kClassButton) && k->button_kind() == bs::AutoRadioButton) k->check = 0;
        }
        c->check = 1;
        break;
      }
      default: break;
    }
    // The notification follows the state change, so the handler reads the new check state.
    Notify(ch, bn::Clicked);
  } else if (c->Is(kClassStatic) && (c->style & ss::Notify)) {
    Notify(ch, stn::Clicked);
  } else {
    complaints.push_back("control " + std::to_string(id) + ": does not answer a click");
    return false;
  }
  RunUntilIdle();
  return true;
}

bool HeadlessBackend::Type(Hwnd dialog, int id, std::u16string_view text) {
  Node* c = nullptr;
  if (!CanBeUsed(dialog, id, &c)) return false;
  // Read-only edits and drop-down-list combos refuse typing, as a person could not type into them.
  const bool edit = c->Is(kClassEdit) && !(c->style & es::ReadOnly);
  const bool combo = c->Is(kClassComboBox) && (c->style & cbs::TypeMask) != cbs::DropDownList;
  const bool address = c->Is(kClassIpAddress);
  if (!edit && !combo && !address) {
    complaints.push_back("control " + std::to_string(id) + ": takes no typing");
    return false;
  }
  const Hwnd ch = c->hwnd;
  SetFocus(ch);
  // Focus handlers may destroy the control; the call still reports success.
  if (!Find(ch)) return true;
  SetWindowText(ch, text);
  // Address controls share en::Change with edits.
  Notify(ch, combo ? cbn::EditChange : en::Change);
  RunUntilIdle();
  return true;
}

bool HeadlessBackend::SelectItem(Hwnd dialog, int id, int index) {
  Node* c = nullptr;
  if (!CanBeUsed(dialog, id, &c)) return false;
  const bool list = c->Is(kClassListBox);
  // The row must exist in a list box or combo box. An empty list refuses every index.
  if ((!list && !c->Is(kClassComboBox)) || index < 0 || static_cast<size_t>(index) >= c->items.size()) {
    complaints.push_back("control " + std::to_string(id) + ": no row " + std::to_string(index));
    return false;
  }
  const Hwnd ch = c->hwnd;
  SetFocus(ch);
  c = Find(ch);
  if (!c) return true;
  c->selection = index;
  // A combo box shows the chosen row as its text and always notifies. A list box notifies only
  // with lbs::Notify.
  if (!list) c->text = c->items[static_cast<size_t>(index)];
  if (!list) Notify(ch, cbn::SelChange);
  else if (c->style & lbs::Notify) Notify(ch, lbn::SelChange);
  RunUntilIdle();
  return true;
}

bool HeadlessBackend::DoubleClickItem(Hwnd dialog, int id, int index) {
  if (!SelectItem(dialog, id, index)) return false;
  // SelectItem has already drained the queue, so the control is looked up again and may be gone.
  // Combo boxes get no double-click notification.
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

void HeadlessBackend::PressKey(uint16_t key, bool shift) {
  // Keys go to the focused window, else the foreground one. key_down_ and shift_down_ hold only
  // while the down/up pair is processed.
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

void HeadlessBackend::TrayMouse(uint32_t icon_id, uint32_t mouse_message) {
  for (const TrayIcon& t : tray_) {
    if (t.id != icon_id) continue;
    // Only the first icon with this id is used. wparam carries the icon id and lparam the mouse
    // message. A zero callback_message posts nothing, yet the queue is still drained.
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

// The messages are sent in the order down, up, double-click, up.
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

void HeadlessBackend::OnModal(uint16_t template_id, std::function<void(Hwnd)> script) {
  // A later call replaces the earlier script for the same template.
  modal_scripts_[template_id] = std::move(script);
}

}  // namespace zev::ui
