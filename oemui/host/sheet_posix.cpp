// Headless pages: each page procedure runs against a window that keeps its controls' state
// in memory, with the status timer's ticks delivered by the host.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host.h"
#include "page_window.h"
#include "zev/platform/text.h"

namespace zev80ui_host {
namespace {

class HeadlessPage final : public zev::oemui::PageWindow {
 public:
  int ListCount(int id) override { return static_cast<int>(lists[id].size()); }
  void ListDelete(int id, int index) override {
    auto& l = lists[id];
    if (index >= 0 && index < static_cast<int>(l.size())) l.erase(l.begin() + index);
  }
  void ListAdd(int id, std::u16string_view text) override { lists[id].emplace_back(text); }
  void Show(int id, bool show) override { visible[id] = show; }
  void SetText(int id, std::u16string_view text) override { texts[id] = std::u16string(text); }
  void SetTimer(uintptr_t timer, uint32_t ms) override { timers[timer] = ms; }
  void KillTimer(uintptr_t timer) override { timers.erase(timer); }
  void Invalidate(bool) override { ++invalidations; }

  HWND hwnd() { return reinterpret_cast<HWND>(static_cast<zev::oemui::PageWindow*>(this)); }

  std::map<int, std::vector<std::u16string>> lists;
  std::map<int, bool> visible;
  std::map<int, std::u16string> texts;
  std::map<uintptr_t, uint32_t> timers;
  int invalidations = 0;
};

void PrintList(const char* what, const HeadlessPage& p, int id) {
  const auto it = p.lists.find(id);
  const size_t n = it == p.lists.end() ? 0 : it->second.size();
  std::printf("%s: %zu\n", what, n);
  if (n)
    for (const auto& line : it->second) std::printf("  %s\n", zev::platform::Utf16ToUtf8(line).c_str());
}

}  // namespace

bool RunPages(const std::vector<CollectedPage>& pages, const Options& o) {
  for (const CollectedPage& cp : pages) {
    const auto id = reinterpret_cast<uintptr_t>(cp.psp.page.pszTemplate);
    DLGPROC proc = cp.psp.page.pfnDlgProc;
    HeadlessPage page;
    const LPARAM init = reinterpret_cast<LPARAM>(&cp.psp);
    if (id == 105) {
      proc(page.hwnd(), WM_INITDIALOG, 0, init);
      int ticks = 0;
      while (ticks < o.ticks && page.timers.count(8)) {
        proc(page.hwnd(), WM_TIMER, 8, 0);
        ++ticks;
      }
      std::printf("status ticks: %d, timer %s\n", ticks,
                  page.timers.count(8) ? "running" : "stopped");
      proc(page.hwnd(), WM_ACTIVATE, 1, 0);
      PrintList("status errors", page, 1013);
      PrintList("status revision", page, 1014);
      if (o.clear_errors) {
        proc(page.hwnd(), WM_COMMAND, 1023, 0);
        PrintList("status errors after clear", page, 1013);
      }
      proc(page.hwnd(), WM_DESTROY, 0, 0);
      std::printf("status timer after close: %s\n", page.timers.count(8) ? "running" : "stopped");
    } else if (id == 7001) {
      page.texts[1025] = u"Version 2.0.0";  // the template's text
      proc(page.hwnd(), WM_INITDIALOG, 0, init);
      proc(page.hwnd(), WM_NOTIFY, 0, 0);
      std::printf("version text: %s\n", zev::platform::Utf16ToUtf8(page.texts[1025]).c_str());
    } else {
      std::printf("page %u: unknown template\n", static_cast<unsigned>(id));
      return false;
    }
  }
  return true;
}

}  // namespace zev80ui_host
