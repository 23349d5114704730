// The message queue: posting, sending, the loop's GetMessage and dispatch, and the modal loop,
// in which a waiting dialog is handed to the person's script.
#include <algorithm>

#include "node.h"
#include "zev/ui/application.h"

namespace zev::ui {

// Loops until the queue is empty, so messages that handlers post while earlier ones are being
// processed are handled in the same call.
void HeadlessBackend::RunUntilIdle() {
  Msg m;
  while (PeekMessage(m, true)) ProcessMessage(*this, m);
}

bool HeadlessBackend::PostMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  // A zero hwnd is accepted and queued; DispatchMessage later drops it. An unknown window is
  // refused and nothing is queued.
  if (hwnd != 0 && !Find(hwnd)) return false;
  queue_.push_back({hwnd, msg, wparam, lparam});
  return true;
}

intptr_t HeadlessBackend::SendMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  Node* n = Find(hwnd);
  if (!n) return 0;
  // Controls never reach a handler; their messages go straight to ControlMessage.
  if (n->kind == Node::Kind::Control) return ControlMessage(*n, msg, wparam, lparam);
  bool handled = true;
  const intptr_t r = Call(hwnd, msg, wparam, lparam, handled);
  // Call may clear handled. If the handler destroyed the window, its own result is returned and no
  // default processing runs.
  if (handled || !Find(hwnd)) return r;
  // Unhandled dialog messages fall back to DefaultDialogMessage. For other windows only wm::Close
  // has a default, destroying the window, and the result is 0.
  if (Find(hwnd)->kind == Node::Kind::Dialog) return DefaultDialogMessage(hwnd, msg, wparam, lparam);
  if (msg == wm::Close) DestroyWindow(hwnd);
  return 0;
}

bool HeadlessBackend::GetMessage(Msg& msg) {
  for (;;) {
    // The order is queued messages first, then a pending quit, then one modal script, and only
    // then an empty return.
    if (PeekMessage(msg, true)) return true;
    if (quit_pending_) {
      quit_pending_ = false;
      msg = {0, wm::Quit, static_cast<uintptr_t>(quit_code_.value_or(0)), 0};
      return false;
    }
    // Nothing queued: a modal dialog waits for its person.
    if (!modal_stack_.empty() && !modal_served_.count(modal_stack_.back())) {
      const Hwnd dialog = modal_stack_.back();
      modal_served_.insert(dialog);
      const auto t = TemplateOf(dialog);
      const auto script = t ? modal_scripts_.find(*t) : modal_scripts_.end();
      if (script != modal_scripts_.end()) {
        script->second(dialog);
      } else {
        // If no script is registered for the template, the person dismisses the dialog as if
        // Cancel were clicked.
        PostMessage(dialog, wm::Command, MakeWParam(kIdCancel, bn::Clicked), 0);
      }
      continue;
    }
    // With nothing left to do, it returns false with a zeroed message instead of blocking.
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

void HeadlessBackend::BeginModal(Hwnd dialog) {
  modal_stack_.push_back(dialog);
  for (ShownDialog& s : dialogs)
    if (s.hwnd == dialog) s.modal = true;
}

void HeadlessBackend::EndModal(Hwnd dialog, bool ended) {
  if (!ended) {
    const auto t = TemplateOf(dialog);
    complaints.push_back("modal dialog " + std::to_string(t ? *t : 0) + " was left open");
  }
  // Clearing modal_served_ lets the same hwnd get its script again if it is made modal later.
  std::erase(modal_stack_, dialog);
  modal_served_.erase(dialog);
}

}  // namespace zev::ui
