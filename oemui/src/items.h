// The property items the plug-in adds to the driver's settings trees: the document items
// (image conversion, position adjustment, paper, speed) and the printer's device items
// (voice guidance, image conversion, paper, speed), with the callbacks that carry their
// selections into the settings record, the setting file and the private devmode.
#pragma once
#include "module.h"
#include "oem_interfaces.h"

namespace zev::oemui {

inline constexpr DWORD kDocumentItemCount = 11;
inline constexpr DWORD kPrinterItemCount = 6;
inline constexpr int kEditChars = 6;
inline constexpr int kRangeLabelChars = 100;

// CommonUIProp: document items (mode 1) or device items (mode 2).
HRESULT hrOEMPropertyPage(Zev80uiModule& m, DWORD mode, OEMCUIPPARAM* p);
HRESULT hrDocumentPropertyPage(Zev80uiModule& m, OEMCUIPPARAM* p);
HRESULT hrPrinterPropertyPage(Zev80uiModule& m, OEMCUIPPARAM* p);

// An OPTTYPE with `count` OPTPARAMs from the OEM heap; null (and logged) when it cannot be had.
OPTTYPE* CreateOptType(Zev80uiModule& m, void* heap, WORD count);

// The callbacks the fill phases install. They find their module through pOEMUserData.
LONG APIENTRY OEMDocUICallBack(PCPSUICBPARAM cb, POEMCUIPPARAM p);
LONG APIENTRY OEMPrinterUICallBack(PCPSUICBPARAM cb, POEMCUIPPARAM p);
LONG DocumentCallback(Zev80uiModule& m, CPSUICBPARAM* cb, OEMCUIPPARAM* p);
LONG PrinterCallback(Zev80uiModule& m, CPSUICBPARAM* cb, OEMCUIPPARAM* p);

// The bounds of the document page's edit items 3..7.
Range EditItemRange(int item);
// Edit text as the page reads it: a number outside the item's bounds (or no number) is 0.0.
double ParseEditValue(const char16_t* text, Range r);

}  // namespace zev::oemui
