/*
 * Gives the two Windows dialog procedures their page code: each passes its page function to
 * PageProc, which sends the message through the dialog framework to RunPageCode on the process
 * module.
 */
#include "boundary.h"
#include "pages.h"

namespace zev::oemui {
namespace {

// Any exception escaping here, including one from ProcessModule(), becomes FALSE below.
INT_PTR PageProc(PageCode code, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    return ui::RunDialogProc(
        [code](ui::DialogRef page, uint32_t m, uintptr_t w, intptr_t l, bool& handled) {
          return RunPageCode(ProcessModule(), code, page, m, w, l, handled);
        },
        reinterpret_cast<ui::Hwnd>(hwnd), msg, wp, lp);
  } catch (...) {
    return FALSE;  // not even the module could be had: the message stays unhandled
  }
}

}  // namespace

INT_PTR CALLBACK StatusPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return PageProc(&StatusPage, hwnd, msg, wp, lp);
}

INT_PTR CALLBACK VersionPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return PageProc(&VersionPage, hwnd, msg, wp, lp);
}

}  // namespace zev::oemui
