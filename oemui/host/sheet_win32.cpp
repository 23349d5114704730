// The pages in a real property sheet (Windows): created from the plug-in's templates by the
// system, driven with the messages the print subsystem's sheet would send, read back from
// their controls, and shown when asked.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "zev/platform/text.h"

namespace zev80ui_host {
namespace {

// The conversion copies each wchar_t into a char16_t, which holds its value because Windows
// wchar_t is a UTF-16 unit.
std::string Utf8(const std::wstring& w) {
  return zev::platform::Utf16ToUtf8(std::u16string(w.begin(), w.end()));
}

// A missing control prints a count of 0. A negative count, such as LB_ERR, also prints as 0 and
// reads no lines.
void PrintList(const char* what, HWND page, int id) {
  HWND list = GetDlgItem(page, id);
  const int n = list ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
  std::printf("%s: %d\n", what, n < 0 ? 0 : n);
  for (int i = 0; i < n; ++i) {
    // The buffer is one unit longer than the reported length to hold the terminator LB_GETTEXT
    // writes; the resize below trims it back to the text.
    std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    std::printf("  %s\n", Utf8(text).c_str());
  }
}

// Messages go first through the sheet's dialog handling, so tab and keyboard navigation work as
// they do in a dialog.
void Pump(HWND sheet, DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  MSG msg;
  // The signed difference keeps the deadline test correct when GetTickCount wraps around.
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!sheet || !PropSheet_IsDialogMessage(sheet, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (sheet && !PropSheet_GetCurrentPageHwnd(sheet)) return;  // closed by the user
    Sleep(10);
  }
}

}  // namespace

bool RunPages(const std::vector<CollectedPage>& pages, const Options& o) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  std::vector<HPROPSHEETPAGE> handles;
  for (const CollectedPage& cp : pages) {
    HPROPSHEETPAGE h = CreatePropertySheetPageW(&cp.psp.page);
    if (!h) {
      std::printf("page: CreatePropertySheetPageW failed (%lu)\n", GetLastError());
      return false;
    }
    handles.push_back(h);
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW | PSH_PROPTITLE;
  header.pszCaption = L"KorvaDelin";
  header.nPages = static_cast<UINT>(handles.size());
  header.phpage = handles.data();
  // With PSH_MODELESS, PropertySheetW returns the sheet's window rather than a result, hence the
  // cast.
  HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
  if (!sheet) {
    std::printf("sheet: PropertySheetW failed (%lu)\n", GetLastError());
    return false;
  }
  if (!o.show) ShowWindow(sheet, SW_HIDE);
  // Pumping lets the sheet create and initialize its first page before any message is sent to it.
  Pump(sheet, 200);

  HWND status = PropSheet_IndexToHwnd(sheet, 0);
  if (!status) std::printf("status page: not created\n");
  int ticks = 0;
  // The ticks are sent synchronously, each with timer identifier 8, up to o.ticks of them; none
  // are sent when the page is missing.
  for (; status && ticks < o.ticks; ++ticks) SendMessageW(status, WM_TIMER, 8, 0);
  std::printf("status ticks: %d\n", ticks);
  if (status) {
    SendMessageW(status, WM_ACTIVATE, WA_ACTIVE, 0);
    PrintList("status errors", status, 1013);
    PrintList("status revision", status, 1014);
    if (o.clear_errors) {
      SendMessageW(status, WM_COMMAND, MAKEWPARAM(1023, 0), 0);
      PrintList("status errors after clear", status, 1013);
    }
  }
  // A sheet creates its pages only when they are first selected, so selecting page 1 is needed
  // before IndexToHwnd can return it.
  PropSheet_SetCurSel(sheet, nullptr, 1);
  Pump(sheet, 100);
  if (HWND version = PropSheet_IndexToHwnd(sheet, 1)) {
    wchar_t text[260] = {};
    // At most 259 characters are read; a missing control leaves the text empty.
    GetDlgItemTextW(version, 1025, text, 260);
    std::printf("version text: %s\n", Utf8(text).c_str());
  }
  if (o.show) {
    PropSheet_SetCurSel(sheet, nullptr, o.start_page);
    ShowWindow(sheet, SW_SHOW);
    SetForegroundWindow(sheet);
    Pump(sheet, o.show_seconds > 0 ? static_cast<DWORD>(o.show_seconds) * 1000 : INFINITE);
  }
  DestroyWindow(sheet);
  return true;
}

}  // namespace zev80ui_host
