#include "pages.h"

namespace zev::oemui {

INT_PTR CALLBACK StatusPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return ui::RunDialogProc(
      [](ui::DialogRef page, uint32_t m, uintptr_t w, intptr_t l, bool& handled) {
        return StatusPage(ProcessModule(), page, m, w, l, handled);
      },
      reinterpret_cast<ui::Hwnd>(hwnd), msg, wp, lp);
}

INT_PTR CALLBACK VersionPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return ui::RunDialogProc(
      [](ui::DialogRef page, uint32_t m, uintptr_t w, intptr_t l, bool& handled) {
        return VersionPage(ProcessModule(), page, m, w, l, handled);
      },
      reinterpret_cast<ui::Hwnd>(hwnd), msg, wp, lp);
}

}  // namespace zev::oemui
