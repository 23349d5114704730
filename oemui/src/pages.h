// The printer's own property pages: "Printer status" (dialog 105) with the printer's error
// messages and revision data, and "Version" (dialog 7001) with the installed version; and
// the property-sheet hooks that add them (printer) or add nothing (document).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "module.h"
#include "oem_interfaces.h"
#include "zev/ui/dialog.h"  // after the system's records: its header's macros end here

namespace zev::oemui {

// Dialog templates and controls.
inline constexpr int kStatusTemplate = 105;
inline constexpr int kVersionTemplate = 7001;
inline constexpr int kErrorListId = 1013;
inline constexpr int kRevisionListId = 1014;
// Hidden labels that name the two lists for screen readers, in the user's language.
inline constexpr int kErrorListLabelId = 1029;
inline constexpr int kRevisionListLabelId = 1030;
inline constexpr uint32_t kErrorListNameJa = 530, kErrorListNameZh = 531, kErrorListNameEn = 532;
inline constexpr uint32_t kRevisionListNameJa = 533, kRevisionListNameZh = 534, kRevisionListNameEn = 535;
inline constexpr int kClearButtonId = 1023;
inline constexpr int kVersionTextId = 1025;
inline constexpr int kPrinterPathBitmap = 1024;  // illustrations 112..116 sit on 1024..1028
inline constexpr int kPaperLoadBitmap = 1025;
inline constexpr int kPaperStackBitmap = 1026;
inline constexpr int kOutputTrayBitmap = 1028;
inline constexpr uintptr_t kStatusTimer = 8;
inline constexpr uint32_t kStatusPeriodMs = 10000;

// The pages' behaviour as page code of our window framework: the answer the dialog procedure
// gives, `handled` cleared where it answers FALSE.
intptr_t StatusPage(Zev80uiModule& m, ui::DialogRef page, uint32_t msg, uintptr_t wparam,
                    intptr_t lparam, bool& handled);
intptr_t VersionPage(Zev80uiModule& m, ui::DialogRef page, uint32_t msg, uintptr_t wparam,
                     intptr_t lparam, bool& handled);
void SetErrorList(Zev80uiModule& m, ui::DialogRef page);
void SetRevisionList(Zev80uiModule& m, ui::DialogRef page);
void InisializeErrorList(Zev80uiModule& m, ui::DialogRef page);

// The installed product's version ("Version 2.1.3") from its Uninstall entry; empty when
// no entry names "KorvaDelin".
bool LookupInstalledVersion(platform::Registry& registry, char16_t (&out)[260]);

// Runs page code for one message so that nothing it throws leaves the page: the exception is
// reported and the message answered FALSE (not handled).
using PageCode = intptr_t (*)(Zev80uiModule&, ui::DialogRef, uint32_t, uintptr_t, intptr_t, bool&);
intptr_t RunPageCode(Zev80uiModule& m, PageCode code, ui::DialogRef page, uint32_t msg,
                     uintptr_t wparam, intptr_t lparam, bool& handled) noexcept;

// The dialog procedures the printer sheet hook hands to the property sheet: the library's
// own module runs the pages above.
INT_PTR CALLBACK StatusPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK VersionPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

HRESULT hrOEMDocumentPropertySheets(Zev80uiModule& m, PROPSHEETUI_INFO* info, LPARAM param,
                                    IPrintOemDriverUI* driver);
HRESULT hrOEMDevicePropertySheets(Zev80uiModule& m, PROPSHEETUI_INFO* info, LPARAM param);

}  // namespace zev::oemui
