// The shell and the system: message boxes (answered by the person), the notification area with
// its balloons, the wait cursor.
#include <algorithm>

#include "node.h"

namespace zev::ui {

namespace {

// Used when a test has queued no answer. AbortRetryIgnore gives kIdAbort, YesNo and YesNoCancel
// give kIdYes, RetryCancel gives kIdRetry, and any other button set gives kIdOk.
int DefaultAnswer(uint32_t type) {
  switch (type & mb::ButtonsMask) {
    case mb::AbortRetryIgnore: return kIdAbort;
    case mb::YesNoCancel:
    case mb::YesNo: return kIdYes;
    case mb::RetryCancel: return kIdRetry;
    default: return kIdOk;
  }
}

}  // namespace

// Queued answers are used in order, one per box, and are not checked against the box's buttons.
// Every box is recorded with its icon bits and button bits split apart.
int HeadlessBackend::MessageBox(Hwnd owner, std::u16string_view text, std::u16string_view caption,
                                uint32_t type) {
  int answer = DefaultAnswer(type);
  if (!message_box_answers.empty()) {
    answer = message_box_answers.front();
    message_box_answers.pop_front();
  }
  message_boxes.push_back({owner, std::u16string(caption), std::u16string(text), type & mb::IconMask,
                           type & mb::ButtonsMask, answer});
  return answer;
}

// Icons are keyed by owner window and id. Add fails on an existing key or an unknown window;
// Modify and Delete fail when the key is absent. Only the fields whose flag is set are updated.
// Tip and balloon strings are cut to their field size minus one, as CopyField does on Win32. A
// balloon is logged only with the Info flag and non-empty text.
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
  if (data.flags & nif::Tip) it->tip = data.tip.substr(0, NotifyIconData::kTipChars - 1);
  if ((data.flags & nif::Info) && !data.info.empty())
    balloons.push_back({data.hwnd, data.id, data.info_title.substr(0, NotifyIconData::kInfoTitleChars - 1),
                        data.info.substr(0, NotifyIconData::kInfoChars - 1), data.info_flags});
  return true;
}

// wait_depth_ tracks nesting and ignores an unmatched off, so it never goes below 0. wait_count_
// counts every turn-on, so a test can tell that a wait cursor was shown even after it is gone.
void HeadlessBackend::WaitCursor(bool on) {
  if (on) {
    ++wait_depth_;
    ++wait_count_;
  } else if (wait_depth_ > 0) {
    --wait_depth_;
  }
}

}  // namespace zev::ui
