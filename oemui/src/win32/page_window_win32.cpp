// The status and version pages' operations on a real dialog (Windows).
#include <windows.h>

#include <string>

#include "pages.h"

namespace zev::oemui {
namespace {

// Adapts the PageWindow operations to Win32 dialog calls on hwnd. Text arrives as UTF-16 code
// units and is copied unit by unit into a std::wstring, which gives each call a null-terminated
// string.
class Win32PageWindow final : public PageWindow {
 public:
  // PageWindowFor sets this before each use, and every method acts on the dialog it names.
  HWND hwnd = nullptr;

  int ListCount(int id) override {
    return static_cast<int>(SendDlgItemMessageW(hwnd, id, LB_GETCOUNT, 0, 0));
  }
  void ListDelete(int id, int index) override {
    SendDlgItemMessageW(hwnd, id, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  }
  void ListAdd(int id, std::u16string_view text) override {
    const std::wstring w(text.begin(), text.end());
    SendDlgItemMessageW(hwnd, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
  }
  void Show(int id, bool show) override {
    // GetDlgItem gives null for an id the dialog lacks, so no item is touched for that id.
    if (HWND item = GetDlgItem(hwnd, id)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
  }
  void SetText(int id, std::u16string_view text) override {
    const std::wstring w(text.begin(), text.end());
    if (HWND item = GetDlgItem(hwnd, id)) SetWindowTextW(item, w.c_str());
  }
  void SetTimer(uintptr_t timer, uint32_t ms) override { ::SetTimer(hwnd, timer, ms, nullptr); }
  void KillTimer(uintptr_t timer) override { ::KillTimer(hwnd, timer); }
  void Invalidate(bool erase) override { InvalidateRect(hwnd, nullptr, erase); }
};

}  // namespace

PageWindow& PageWindowFor(HWND hwnd) {
  // There is one adapter per thread, and each call points it at a new hwnd. A reference kept from
  // an earlier call therefore acts on the newest dialog.
  static thread_local Win32PageWindow window;
  window.hwnd = hwnd;
  return window;
}

}  // namespace zev::oemui
