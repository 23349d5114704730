#include "pages.h"

namespace zev::oemui {

INT_PTR CALLBACK StatusPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return StatusPageMessage(ProcessModule(), PageWindowFor(hwnd), msg, wp, lp);
}

INT_PTR CALLBACK VersionPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return VersionPageMessage(ProcessModule(), PageWindowFor(hwnd), msg, wp, lp);
}

}  // namespace zev::oemui
