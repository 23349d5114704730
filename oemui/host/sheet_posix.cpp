// Headless pages: the host plays the property sheet on our window framework's headless
// backend. Each page is built from the plug-in's own template (the module instance the plug-in
// hands in is its resource image), its dialog procedure called as a sheet calls it, and the
// status timer's ticks delivered by the backend's clock.
#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "zev/platform/text.h"
#include "zev/ui/headless.h"

namespace zev80ui_host {
namespace {

using zev::ui::HeadlessBackend;
using zev::ui::Hwnd;

constexpr int kErrorList = 1013, kRevisionList = 1014, kClearButton = 1023, kVersionText = 1025;
constexpr uint32_t kStatusPeriodMs = 10000;

void PrintList(const char* what, const HeadlessBackend& hb, Hwnd page, int id) {
  const auto lines = hb.Items(page, id);
  std::printf("%s: %zu\n", what, lines.size());
  for (const auto& line : lines) std::printf("  %s\n", zev::platform::Utf16ToUtf8(line).c_str());
}

}  // namespace

bool RunPages(const std::vector<CollectedPage>& pages, const Options& o) {
  HeadlessBackend hb(nullptr);
  hb.ServeProcess();
  int ticks = 0;
  for (const CollectedPage& cp : pages) {
    const auto id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(cp.psp.page.pszTemplate));
    const auto* image = reinterpret_cast<const zev::resources::ModuleImage*>(cp.psp.page.hInstance);
    const auto resources = image ? zev::resources::ResImage::FromStatic(image->span()) : nullptr;
    if (!resources) {
      std::printf("page %u: the plug-in's module has no resources\n", static_cast<unsigned>(id));
      return false;
    }
    const DLGPROC proc = cp.psp.page.pfnDlgProc;
    // A dialog procedure's FALSE leaves the message to the dialog manager.
    const auto as_sheet_calls_it = [proc, &ticks](zev::ui::DialogRef page, uint32_t msg, uintptr_t w,
                                                  intptr_t l, bool& handled) {
      if (msg == zev::ui::wm::Timer) ++ticks;
      const intptr_t r = proc(reinterpret_cast<HWND>(page.hwnd()), msg, w, l);
      handled = r != 0;
      return r;
    };
    const Hwnd page = hb.CreatePage(hb.AddModule(resources), id, as_sheet_calls_it);
    if (!page) {
      std::printf("page %u: not created\n", static_cast<unsigned>(id));
      return false;
    }
    if (id == 105) {
      // Deliver ticks until the page stops polling or the asked number came.
      while (ticks < o.ticks) {
        const int before = ticks;
        hb.Advance(kStatusPeriodMs);
        if (ticks == before) break;
      }
      std::printf("status ticks: %d\n", ticks);
      hb.SendMessage(page, zev::ui::wm::Activate, 1, 0);
      PrintList("status errors", hb, page, kErrorList);
      PrintList("status revision", hb, page, kRevisionList);
      if (o.clear_errors) {
        hb.SendMessage(page, zev::ui::wm::Command, kClearButton, 0);
        PrintList("status errors after clear", hb, page, kErrorList);
      }
    } else if (id == 7001) {
      hb.SendMessage(page, zev::ui::wm::Notify, 0, 0);
      std::printf("version text: %s\n",
                  zev::platform::Utf16ToUtf8(hb.GetWindowText(hb.GetDlgItem(page, kVersionText))).c_str());
    } else {
      std::printf("page %u: unknown template\n", static_cast<unsigned>(id));
      return false;
    }
    hb.DestroyWindow(page);
  }
  for (const auto& complaint : hb.complaints) std::printf("sheet: %s\n", complaint.c_str());
  return true;
}

}  // namespace zev80ui_host
