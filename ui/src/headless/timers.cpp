// The virtual clock and the timers on it: time moves only when a test moves it.
#include <algorithm>

#include "node.h"

namespace zev::ui {

void HeadlessBackend::PostTimer(const Timer& t) {
  for (const Msg& m : queue_)
    if (m.hwnd == t.hwnd && m.message == wm::Timer && m.wparam == t.id) return;  // coalesced
  queue_.push_back({t.hwnd, wm::Timer, t.id, 0});
}

void HeadlessBackend::QueueDueTimers(uint64_t until) {
  for (Timer& t : timers_) {
    if (t.due > until) continue;
    PostTimer(t);
    while (t.due <= until) t.due += t.period;
  }
}

void HeadlessBackend::Advance(uint32_t ms) {
  const uint64_t target = now_ + ms;
  RunUntilIdle();
  for (;;) {
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const Timer& a, const Timer& b) { return a.due < b.due; });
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

void HeadlessBackend::Sleep(uint32_t ms) {
  now_ += ms;
  QueueDueTimers(now_);
}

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

bool HeadlessBackend::KillTimer(Hwnd hwnd, uintptr_t id) {
  const size_t removed =
      std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  // A WM_TIMER already waiting goes with its timer.
  std::erase_if(queue_, [&](const Msg& m) {
    return m.hwnd == hwnd && m.message == wm::Timer && m.wparam == id;
  });
  return removed > 0;
}

}  // namespace zev::ui
