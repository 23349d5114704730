/*
 * Implements the printer status and version property pages and the two property-sheet hooks. The
 * device hook, on its init reason, adds the status and version dialogs with StatusPageProc and
 * VersionPageProc; its other reasons, and every reason of the document hook, are answered by
 * SheetResult. The status page asks the printer for status through m.comm on a timer until a valid
 * status block arrives, then fills its error and revision lists from that block through ListOf
 * adapters; Activate refreshes again. Every page message runs through RunPageCode, so exceptions
 * end as an unhandled FALSE.
 */
#include "pages.h"

#include <cstring>

#include "boundary.h"
#include "zev/comm/format.h"
#include "zev/comm/status.h"
#include "zev/platform/language.h"
#include "zev/platform/text.h"

namespace zev::oemui {
namespace {

using comm::DIAG_DATA;
using comm::DIAG_ENTRY;
using comm::DIAG_ERROR;
using comm::DIAG_LEAVE;
using comm::DiagUiMessage;

constexpr char16_t kUninstallKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char16_t kSheetTitle[] = u"OEM UI Page";

// A list box of the page seen as the decoder's text list.
class ListOf final : public comm::TextList {
 public:
  // Holds the control for `id`; Clear and Append act on it on each call, so one adapter serves one
  // fill of one list.
  ListOf(ui::DialogRef page, int id) : list_(page.Item(id)) {}
  void Clear() override {
    // Deletes from the last item down so each index passed is still valid; an empty list (count 0)
    // does nothing.
    for (int n = list_.ListCount(); n > 0; --n) list_.ListDelete(n - 1);
  }
  void Append(const std::u16string& line) override { list_.ListAdd(line); }

 private:
  ui::Control list_;
};

comm::StringLoader Loader(Zev80uiModule& m) {
  // Captures the module by reference, so the loader must not outlive `m`; each id is read into a
  // 260-character buffer, and an id without text gives nullopt.
  return [&m](uint32_t id) { return m.strings.Text(id, 260); };
}

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  // Folds only ASCII a-z to upper case, so "abc" equals "ABC" while other characters must match
  // exactly.
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// The entry line and the version check both sheet hooks begin with; false, with the last
// error set, for a record of another version.
bool SheetHookEntry(Zev80uiModule& m, std::u16string_view hook, const PROPSHEETUI_INFO* info) {
  const std::u16string name(hook);
  // A null info logs reason 0 and then fails the check below, so callers may use info only after a
  // true return.
  m.diag().WriteDiagEventF(DIAG_ENTRY, name + u"() entry (%d)", {unsigned{info ? info->Reason : 0u}});
  if (info && info->Version == 0x0100) return true;
  m.diag().WriteDiagEvent(DIAG_ERROR, name + u"() ERROR_INVALID_PARAMETER.");
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

LRESULT SheetResult(Zev80uiModule& m, PROPSHEETUI_INFO* info, LPARAM param) {
  auto& d = m.diag();
  // The value returned becomes info->Result in both hooks; GET_ICON and unknown reasons answer 0.
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      d.WriteDiagEvent(DIAG_ENTRY, u"PROPSHEETUI_REASON_GET_INFO_HEADER enter.");
      // The title points at the static kSheetTitle, which lives as long as the process; a null
      // param leaves the header alone but still answers 1.
      if (auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param))
        header->pTitle = reinterpret_cast<LPTSTR>(const_cast<char16_t*>(kSheetTitle));
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      d.WriteDiagEvent(DIAG_ENTRY, u"PROPSHEETUI_REASON_DESTROY enter.");
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      d.WriteDiagEvent(DIAG_ENTRY, u"PROPSHEETUI_REASON_SET_RESULT enter.");
      auto* r = reinterpret_cast<SETRESULT_INFO*>(param);
      // Hands the SETRESULT_INFO's own Result back, or 0 when no record came.
      return r ? r->Result : 0;
    }
    case PROPSHEETUI_REASON_GET_ICON:
      d.WriteDiagEvent(DIAG_ENTRY, u"PROPSHEETUI_REASON_GET_ICON enter.");
      return 0;
    default:
      return 0;
  }
}

// The lists' hidden labels in the user's language: what a screen reader names them by.
void NameLists(Zev80uiModule& m, ui::DialogRef page) {
  // ByLanguage maps 1 to Japanese, 2 to Chinese and any other value to English, so language 0
  // picks kErrorListNameEn (532).
  const int lang = m.ui_language();
  const auto errors = m.strings.Text(ByLanguage(lang, kErrorListNameJa, kErrorListNameZh, kErrorListNameEn));
  const auto revision =
      m.strings.Text(ByLanguage(lang, kRevisionListNameJa, kRevisionListNameZh, kRevisionListNameEn));
  // A label whose string id has no text keeps the text its template gave it.
  if (errors) page.Item(kErrorListLabelId).SetText(*errors);
  if (revision) page.Item(kRevisionListLabelId).SetText(*revision);
}

}  // namespace

void InisializeErrorList(Zev80uiModule& m, ui::DialogRef page) {
  m.diag().WriteDiagEvent(DIAG_ENTRY, u"InisializeErrorList() entry.");
  // Empties the list and hides all four illustrations.
  ListOf(page, kErrorListId).Clear();
  for (int id : {kPaperLoadBitmap, kPaperStackBitmap, kPrinterPathBitmap, kOutputTrayBitmap})
    page.Item(id).Show(false);
  m.diag().WriteDiagEvent(DIAG_LEAVE, u"InisializeErrorList() leave.");
}

void SetErrorList(Zev80uiModule& m, ui::DialogRef page) {
  m.diag().WriteDiagEvent(DIAG_ENTRY, u"SetErrorList() entry.");
  ListOf list(page, kErrorListId);
  const auto& block = m.comm.status_block;
  // The callback logs each (byte, bit) pair Update reports, as "Error Flag:byte-bit".
  m.shown_errors.Update(block, comm::PluginColumn(m.ui_language()), Loader(m), list,
                        [&m](int byte, int bit) {
                          m.diag().WriteDiagEventF(DIAG_DATA, u"Error Flag:%d-%d", {byte, bit});
                        });
  // Byte 163 of the status block gates the illustrations: each is hidden when none of its mask
  // bits is set, so 0x04 alone hides all but the printer-path picture (mask 0x1C).
  const uint8_t b163 = block[163];
  if (!(b163 & 0x01)) page.Item(kPaperLoadBitmap).Show(false);
  if (!(b163 & 0x02)) page.Item(kPaperStackBitmap).Show(false);
  if (!(b163 & 0x1C)) page.Item(kPrinterPathBitmap).Show(false);
  if (!(b163 & 0x80)) page.Item(kOutputTrayBitmap).Show(false);
  m.diag().WriteDiagEvent(DIAG_LEAVE, u"SetErrorList() leave.");
}

void SetRevisionList(Zev80uiModule& m, ui::DialogRef page) {
  m.diag().WriteDiagEvent(DIAG_ENTRY, u"SetRevisionList() entry test2.");
  ListOf list(page, kRevisionListId);
  // The decoder gets the ANSI-to-UTF-16 conversion as a callback, so revision text from the block
  // reaches the list as wide strings.
  comm::BuildRevisionList(m.comm.status_block, comm::PluginColumn(m.ui_language()), Loader(m),
                          [](std::string_view ansi) { return platform::AnsiToWide(ansi); }, list);
  m.diag().WriteDiagEvent(DIAG_LEAVE, u"SetRevisionList() leave.");
}

intptr_t StatusPage(Zev80uiModule& m, ui::DialogRef page, uint32_t msg, uintptr_t wparam,
                    intptr_t, bool& handled) {
  // Run on every message so the strings chosen below follow a language change made while the sheet
  // is open.
  m.RefreshUiLanguage();
  auto& d = m.diag();
  // Requests status, and only when the block passes IsStatusValid rebuilds both lists; the bool
  // tells the timer whether it may stop.
  auto refresh = [&] {
    m.comm.BidiComGetPrinterStatus();
    if (!comm::IsStatusValid(m.comm.status_block)) return false;
    SetErrorList(m, page);
    SetRevisionList(m, page);
    return true;
  };
  switch (msg) {
    case ui::wm::InitDialog:
      d.WriteDiagEvent(DiagUiMessage(201), u"WM_INITDIALOG.");
      NameLists(m, page);
      m.shown_errors.Reset();
      // The lists are not filled here; the first valid block is shown by a timer tick or an
      // Activate.
      m.comm.status_block.fill(0);
      m.comm.BidiComGetPrinterStatus();
      m.comm.GetPrinterName();
      // Polls every 10 seconds; the timer is killed at the first tick whose refresh succeeds, or
      // on WM_DESTROY.
      page.SetTimer(kStatusTimer, kStatusPeriodMs);
      return TRUE;
    case ui::wm::Timer:
      d.WriteDiagEvent(DiagUiMessage(204), u"WM_TIMER.");
      // Other timer ids are ignored; while the printer gives no valid status the timer keeps
      // firing.
      if (wparam == kStatusTimer && refresh()) page.KillTimer(kStatusTimer);
      return TRUE;
    case ui::wm::Activate:
      d.WriteDiagEvent(DiagUiMessage(202), u"WM_ACTIVATE.");
      refresh();
      return TRUE;
    case ui::wm::Command:
      d.WriteDiagEvent(DiagUiMessage(206), u"WM_COMMAND.");
      // Only notification code 0 (a click) is handled; others fall through to the FALSE answer.
      if (ui::HiWord(wparam) != 0) break;
      if (ui::LoWord(wparam) == kClearButtonId) {
        // The tracker is reset before the list and pictures are cleared, and the printer is told
        // to clear its errors last.
        m.shown_errors.Reset();
        InisializeErrorList(m, page);
        m.comm.BidiComErrorClear();
      }
      return TRUE;
    case ui::wm::Destroy:
      d.WriteDiagEvent(DiagUiMessage(203), u"WM_DESTROY.");
      page.KillTimer(kStatusTimer);
      return TRUE;
    case ui::wm::Notify:
      d.WriteDiagEvent(DiagUiMessage(207), u"WM_NOTIFY.");
      break;
    default:
      break;
  }
  // Reached only by break: the message counts as unhandled and the procedure answers FALSE.
  handled = false;
  return FALSE;
}

intptr_t VersionPage(Zev80uiModule& m, ui::DialogRef page, uint32_t msg, uintptr_t, intptr_t,
                     bool& handled) {
  if (msg == ui::wm::InitDialog) {
    // LookupInstalledVersion zero-fills this buffer; on a false answer nothing is set and the
    // template's text stays.
    char16_t version[260];
    if (LookupInstalledVersion(m.registry, version))
      page.Item(kVersionTextId).SetText(platform::FieldText(version, 260));
  } else if (msg == ui::wm::Notify) {
    // Repaints the whole page, erasing the background, on every notification.
    page.Invalidate(true);
  }
  handled = false;  // the procedure answers 0 to everything
  return 0;
}

intptr_t RunPageCode(Zev80uiModule& m, PageCode code, ui::DialogRef page, uint32_t msg,
                     uintptr_t wparam, intptr_t lparam, bool& handled) noexcept {
  // Guarded reports an escaping exception and yields FALSE; the inner catch only clears `handled`
  // before rethrowing, so such a message is also left unhandled.
  return Guarded(&m, intptr_t{FALSE}, [&]() -> intptr_t {
    try {
      return code(m, page, msg, wparam, lparam, handled);
    } catch (...) {
      handled = false;
      throw;
    }
  });
}

bool LookupInstalledVersion(platform::Registry& r, char16_t (&out)[260]) {
  // Zeroed first so `out` is an empty, terminated string on every false return.
  std::memset(out, 0, sizeof out);
  platform::Registry::Handle root = 0;
  if (r.OpenKey(kUninstallKey, platform::Registry::Access::Enumerate, &root) != 0) return false;
  bool found = false;
  // Walks subkeys by index until a match or a non-zero answer other than 234 ends it; the root is
  // closed on every way out of the loop.
  for (uint32_t index = 0; !found; ++index) {
    char16_t name[260] = {};
    uint32_t chars = 260;
    const long rc = r.EnumKey(root, index, name, &chars);
    if (rc == 234) continue;  // a name longer than the buffer: that entry is not ours
    if (rc != 0) break;
    const std::u16string path =
        comm::FormatW(u"%s\\%s", {std::u16string_view(kUninstallKey), platform::FieldText(name, 260)}, SIZE_MAX);
    platform::Registry::Handle key = 0;
    // A subkey that cannot be opened for query is skipped, not fatal.
    if (r.OpenKey(path, platform::Registry::Access::Query, &key) != 0) continue;
    uint32_t version = 0, type = 0, bytes = sizeof version;
    // Only a DWORD Version qualifies; entries without one are skipped before the display name is
    // read.
    if (r.QueryValue(key, u"Version", &type, &version, &bytes) != 0 ||
        type != platform::Registry::kRegDword) {
      r.CloseKey(key);
      continue;
    }
    char16_t display[260] = {};
    bytes = sizeof display;
    if (r.QueryValue(key, u"DisplayName", &type, display, &bytes) == 0 &&
        SameIgnoringCase(platform::FieldText(display, std::min<size_t>(bytes / 2, 259)), u"KorvaDelin")) {
      // Unpacks major from bits 24-31, minor from 16-23 and build from 0-15: 0x02010003 gives
      // "Version 2.1.3".
      const std::u16string text = comm::FormatW(
          u"Version %d.%d.%d",
          {unsigned{(version >> 24) & 0xFF}, unsigned{(version >> 16) & 0xFF}, unsigned{version & 0xFFFF}},
          260);
      // At most 259 characters are copied, so the zeros from the memset keep the result
      // terminated.
      text.copy(out, std::min<size_t>(text.size(), 259));
      found = true;
    }
    r.CloseKey(key);
  }
  r.CloseKey(root);
  return found;
}

HRESULT hrOEMDocumentPropertySheets(Zev80uiModule& m, PROPSHEETUI_INFO* info, LPARAM param,
                                    IPrintOemDriverUI*) {
  // On a failed check info may be null and is not touched; the hook returns E_FAIL with
  // ERROR_INVALID_PARAMETER set.
  if (!SheetHookEntry(m, u"hrOEMDocumentPropertySheets", info)) return E_FAIL;
  // The document sheet adds no page: every reason, INIT included (answered 0), goes to
  // SheetResult.
  info->Result = static_cast<ULONG_PTR>(SheetResult(m, info, param));
  m.diag().WriteDiagEvent(DIAG_LEAVE, u"hrOEMDocumentPropertySheets leave.");
  return S_OK;
}

HRESULT hrOEMDevicePropertySheets(Zev80uiModule& m, PROPSHEETUI_INFO* info, LPARAM param) {
  if (!SheetHookEntry(m, u"hrOEMDevicePropertySheets", info)) return E_FAIL;
  // Only INIT adds pages; later reasons such as GET_INFO_HEADER and DESTROY share SheetResult with
  // the document hook.
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    PropSheetPageV4 psp{};
    // dwSize covers the whole PropSheetPageV4 record, not only its page member.
    psp.page.dwSize = sizeof psp;
    psp.page.dwFlags = 0;
    // m.instance names the module the templates 105 and 7001 are loaded from.
    psp.page.hInstance = static_cast<HINSTANCE>(const_cast<void*>(m.instance));
    // Template ids travel as integer resource ids cast to a pointer, the MAKEINTRESOURCE form.
    psp.page.pszTemplate = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(kStatusTemplate));
    psp.page.pfnDlgProc = StatusPageProc;
    LONG_PTR added = 0;
    // One record serves both adds, changed only between the two calls; without pfnComPropSheet no
    // page is added and Result is 0.
    if (info->pfnComPropSheet) {
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                            reinterpret_cast<LPARAM>(&psp), 0);
      psp.page.pszTemplate = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(kVersionTemplate));
      psp.page.pfnDlgProc = VersionPageProc;
      added = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                    reinterpret_cast<LPARAM>(&psp), 0);
    }
    // Result carries the second add's answer; the first add's answer is not kept.
    info->Result = static_cast<ULONG_PTR>(added);
  } else {
    info->Result = static_cast<ULONG_PTR>(SheetResult(m, info, param));
  }
  return S_OK;
}

}  // namespace zev::oemui
