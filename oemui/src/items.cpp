/*
 * Builds the option items of the document and printer pages in the driver's common UI, and copies
 * what the user picks back into the module's settings. Each page is filled in two calls: the
 * first, with no item array, reads the configuration and reports how many items are wanted, and
 * the second fills combo boxes and edit boxes from m.setting, allocating from the heap the core UI
 * handed in. The fill call leaves the module in pOEMUserData, and the callbacks use it to move
 * selections between the items and m.setting and to write the configuration. The document page
 * uses items 0 to 9 and the printer page items 0 to 5.
 */
#include "items.h"

#include <algorithm>
#include <cstring>

#include "boundary.h"
#include "numbers.h"
#include "zev/platform/text.h"

namespace zev::oemui {
namespace {

using comm::DIAG_CALLBACK;
using comm::DIAG_CALLBACK_2;
using comm::DIAG_ENTRY;
using comm::DIAG_ERROR;
using comm::DIAG_ITEM_LABEL;
using comm::DIAG_LEAVE;
using comm::DIAG_UI_ENTRY;

// These casts assume LPTSTR points to 16-bit characters. Fixed casts away const, so the UI gets a
// pointer into a literal that must not be written through.
LPTSTR W(char16_t* s) { return reinterpret_cast<LPTSTR>(s); }
const char16_t* U(LPTSTR s) { return reinterpret_cast<const char16_t*>(s); }
LPTSTR Fixed(const char16_t* s) { return reinterpret_cast<LPTSTR>(const_cast<char16_t*>(s)); }

// The item ranges of the position adjustment, items 3 to 7.
constexpr Range kEditRanges[5] = {kOriginRange, kOriginRange, kSkewRange, kSideRange, kSideRange};
// Label triples of items 1 to 7, ordered English, Japanese, Chinese.
constexpr uint32_t kImageLabels[7][3] = {{502, 500, 501}, {505, 503, 504}, {508, 506, 507},
                                         {511, 509, 510}, {514, 512, 513}, {517, 515, 516},
                                         {520, 518, 519}};
// Speed steps 0..6 by language.
constexpr uint32_t kSpeedIds[3][7] = {{113, 117, 119, 121, 123, 125, 115},
                                      {75, 87, 88, 89, 90, 91, 76},
                                      {112, 116, 118, 120, 122, 124, 114}};
// The four voice guidance choices for each language row, in the same row order as the speed table.
constexpr uint32_t kVoiceIds[3][4] = {{99, 101, 103, 105}, {51, 52, 53, 54}, {98, 100, 102, 104}};

// Any UI language other than 1 or 2 falls to row 0.
int Lang3(int ui) { return ui == 1 ? 1 : ui == 2 ? 2 : 0; }  // index into the tables above

// Items 3 to 6 each map to their own member. Every other item, 7 included, maps to
// ImageAdjustmentYAxisRight, so callers pass only 3 to 7.
double* EditMember(TRUNIKSETTING& s, int item) {
  switch (item) {
    case 3: return &s.ImageAdjustmentOrgX;
    case 4: return &s.ImageAdjustmentOrgY;
    case 5: return &s.ImageAdjustmentXAxis;
    case 6: return &s.ImageAdjustmentYAxisLeft;
    default: return &s.ImageAdjustmentYAxisRight;
  }
}

// Builds items into the array the core UI handed in; an index past its count is skipped.
class ItemBuilder {
 public:
  ItemBuilder(Zev80uiModule& m, OEMCUIPPARAM* p) : m_(m), p_(p) {}

  // Returning null for an index at or past cOEMOptItems is what lets every builder method skip
  // items the array has no room for.
  OPTITEM* Item(int i) { return i < static_cast<int>(p_->cOEMOptItems) ? &p_->pOEMOptItems[i] : nullptr; }

  // Strings are allocated from the core UI's heap, hOEMHeap, so they live as long as the items
  // that point to them.
  char16_t* String(uint32_t id) {
    return GetStringResource(m_.heap, p_->hOEMHeap, m_.strings, m_.diag(), id);
  }
  char16_t* Indexed(const uint32_t (&ids)[3]) {
    return GetStringResourceIndexed(m_.heap, p_->hOEMHeap, m_.strings, m_.diag(),
                                    m_.ui_language(), {ids[0], ids[1], ids[2]});
  }
  char16_t* ByLang(uint32_t ja, uint32_t zh, uint32_t en) {
    return String(ByLanguage(m_.ui_language(), ja, zh, en));
  }
  // The buffer holds chars units, and at most chars - 1 of them are copied from the text. When the
  // allocation fails, null is returned and callers store it as it is.
  char16_t* Copy(std::u16string_view text, size_t chars) {
    auto* buf = static_cast<char16_t*>(m_.heap.alloc(p_->hOEMHeap, chars * sizeof(char16_t)));
    if (buf) {
      const size_t n = std::min(text.size(), chars - 1);
      std::memcpy(buf, text.data(), n * sizeof(char16_t));
    }
    return buf;
  }

  // Sel is reset to 0 here; Combo sets the real selection after calling Head.
  void Head(int i, BYTE level, char16_t* name) {
    if (OPTITEM* it = Item(i)) {
      it->Flags |= OPTIF_COLLAPSE;
      it->Level = level;
      it->pName = W(name);
      it->Sel = 0;
    }
  }
  // A combo box; false when its type cannot be had.
  bool Combo(int i, BYTE level, char16_t* name, WORD count, LONG sel) {
    // An item missing from a shorter array counts as success, so only a failed allocation returns
    // false.
    OPTITEM* it = Item(i);
    if (!it) return true;
    Head(i, level, name);
    OPTTYPE* t = CreateOptType(m_, p_->hOEMHeap, count);
    if (!t) return false;
    t->Type = TVOT_COMBOBOX;
    it->pOptType = t;
    it->Sel = sel;
    return true;
  }
  // A choice index at or past the combo's Count is ignored, as is an item that has no type.
  void Choice(int i, int k, LPTSTR text) {
    if (OPTITEM* it = Item(i); it && it->pOptType && k < it->pOptType->Count)
      it->pOptType->pOptParam[k].pData = text;
  }
  // An edit box holding `value` as "%.1f" in a 6-character buffer.
  bool Edit(int i, BYTE level, char16_t* name, double value) {
    OPTITEM* it = Item(i);
    if (!it) return true;
    Head(i, level, name);
    OPTTYPE* t = CreateOptType(m_, p_->hOEMHeap, 2);
    if (!t) return false;
    t->Type = TVOT_EDITBOX;
    // For an edit box, the second parameter's IconID carries the buffer's length in characters.
    t->pOptParam[1].IconID = kEditChars;
    it->pOptType = t;
    // The edit text starts as the value with one decimal place, in a kEditChars-unit buffer that
    // DocumentCallback later reads and rewrites in place.
    it->pSel = W(Copy(FixedText(value, 1), kEditChars));
    return true;
  }

 private:
  Zev80uiModule& m_;
  OEMCUIPPARAM* p_;
};

// String 35 is loaded into the setting. If the load fails, the field is zeroed and a fixed
// fallback name is copied in, which leaves its terminator in place.
void LoadDefaultPaperName(Zev80uiModule& m) {
  char16_t* name = m.setting.DefaultPaperName;
  if (m.strings.Load(35, name, static_cast<int>(kNameChars)) <= 0) {
    std::memset(name, 0, sizeof m.setting.DefaultPaperName);
    const std::u16string_view dflt = u"標準用紙";
    dflt.copy(name, dflt.size());
  }
}

// Prepares the array: cleared, every item's size field and devmode identifier set.
void ClearItems(OEMCUIPPARAM* p) {
  for (DWORD i = 0; i < p->cOEMOptItems; ++i) {
    std::memset(&p->pOEMOptItems[i], 0, sizeof(OPTITEM));
    p->pOEMOptItems[i].cbSize = sizeof(OPTITEM);
    p->pOEMOptItems[i].DMPubID = DMPUB_NONE;
  }
}

// The speed item: paper record 0's step, never above 6; its label kept and logged.
bool SpeedItem(Zev80uiModule& m, ItemBuilder& b, int i, BYTE level) {
  // The clamp writes into the stored setting itself, so a stored step of 9 becomes 6 and is saved
  // that way on the next write.
  PaperRecord& r0 = m.setting.Paper[0];
  if (r0.DiffSpeed > 6) r0.DiffSpeed = 6;
  char16_t* label = b.ByLang(64, 110, 111);
  const std::u16string text = comm::FormatW(u"%s", {label ? std::u16string_view(label) : u""}, 260);
  // The field is zeroed first and at most 259 units are copied, so the name logged on the next
  // line always ends at a terminator.
  std::memset(m.comp_name, 0, sizeof m.comp_name);
  text.copy(m.comp_name, std::min<size_t>(text.size(), 259));
  m.diag().WriteDiagEventF(DIAG_ITEM_LABEL, u"CompName (%s)", {std::u16string_view(m.comp_name)});
  // The combo has kSpeedSteps choices, one for each column of kSpeedIds.
  if (!b.Combo(i, level, label, kSpeedSteps, r0.DiffSpeed)) return false;
  const int lang = Lang3(m.ui_language());
  for (int k = 0; k < kSpeedSteps; ++k) b.Choice(i, k, W(b.String(kSpeedIds[lang][k])));
  return true;
}

// The combo reports PaperCount choices, but only the first kMaxPapers of them are given text.
bool PaperItem(Zev80uiModule& m, ItemBuilder& b, int i, BYTE level) {
  const TRUNIKSETTING& s = m.setting;
  if (!b.Combo(i, level, b.ByLang(30, 36, 37), s.PaperCount, s.PaperNo)) return false;
  for (int k = 0; k < s.PaperCount && k < kMaxPapers; ++k)
    b.Choice(i, k, W(b.Copy(s.PaperNameText(k), kNameChars)));
  return true;
}

// With image settings disabled the combo has a single choice; the second choice's text is added
// only when there are two.
bool ConversionItem(Zev80uiModule& m, ItemBuilder& b, int i, BYTE level) {
  const TRUNIKSETTING& s = m.setting;
  const WORD n = s.ImageSettingsEnabled ? 2 : 1;
  if (!b.Combo(i, level, b.ByLang(94, 106, 107), n, s.ImageConversion)) return false;
  b.Choice(i, 0, W(b.ByLang(49, 108, 109)));
  if (n == 2) b.Choice(i, 1, W(b.ByLang(50, 96, 97)));
  return true;
}

// Every allocation failure on a page is logged under the page's name and returns E_OUTOFMEMORY.
HRESULT OutOfMemory(Zev80uiModule& m, const char16_t* page) {
  m.diag().WriteDiagEventF(DIAG_ERROR, u"%s() failed to create an item type!", {page});
  return E_OUTOFMEMORY;
}

// Items `first` onward carry DiffSpeed of paper records 0 to PaperCount - 2. Only items
// that really are speed items count: the document page's reserved last item is none, and
// reading it would set a paper's speed to step 0 behind the user's back.
template <class Fn>
void ForEachSpeedItem(Zev80uiModule& m, OEMCUIPPARAM* p, int first, Fn&& fn) {
  // For example, PaperCount 3 visits k 0 and 1, that is, items first and first + 1. A PaperCount
  // of 0 or 1 visits none.
  const int papers = std::min<int>(m.setting.PaperCount, kMaxPapers);
  for (int k = 0; k <= papers - 2; ++k) {
    const int idx = first + k;
    if (idx >= static_cast<int>(p->cOEMOptItems)) break;
    OPTITEM& it = p->pOEMOptItems[idx];
    // The walk stops at the first item that is not a combo with kSpeedSteps choices, so no other
    // kind of item is ever read as a speed.
    if (!it.pOptType || it.pOptType->Count != kSpeedSteps) break;
    fn(it, m.setting.Paper[k]);
  }
}

// A selection outside 0 to PaperCount - 1 falls back to paper 0. StepSel does the same for steps 0
// to 6.
uint16_t PaperSel(const TRUNIKSETTING& s, LONG sel) {
  return sel >= 0 && sel < s.PaperCount ? static_cast<uint16_t>(sel) : 0;
}

uint16_t StepSel(LONG sel) { return sel >= 0 && sel < kSpeedSteps ? static_cast<uint16_t>(sel) : 0; }

}  // namespace

// The item number is clamped, so any number gives a range: 9 uses item 7's range, and 0 uses item
// 3's.
Range EditItemRange(int item) { return kEditRanges[std::clamp(item, 3, 7) - 3]; }

// Reads at most kEditChars units of the leading number. Null text, or a value outside the item's
// range, gives 0.0.
double ParseEditValue(const char16_t* text, Range r) {
  if (!text) return 0.0;
  const double v = LeadingDecimal(platform::FieldText(text, kEditChars));
  return r.Contains(v) ? v : 0.0;
}

// The parameter array has room for at least one entry even when count is 0, and cbSize is set only
// on the first count entries. When the parameter array cannot be allocated, the type is freed and
// null is returned.
OPTTYPE* CreateOptType(Zev80uiModule& m, void* heap, WORD count) {
  auto* t = static_cast<OPTTYPE*>(m.heap.alloc(heap, sizeof(OPTTYPE)));
  if (!t) {
    m.diag().WriteDiagEvent(DIAG_ERROR, u"CreateOptType() failed to allocated memory for OPTTYPE!");
    return nullptr;
  }
  t->cbSize = sizeof(OPTTYPE);
  t->Count = count;
  auto* params = static_cast<OPTPARAM*>(m.heap.alloc(heap, sizeof(OPTPARAM) * (count ? count : 1)));
  if (!params) {
    m.diag().WriteDiagEvent(DIAG_ERROR, u"CreateOptType() failed to allocate memory for OPTPARAMs!");
    m.heap.free(heap, t);
    return nullptr;
  }
  for (WORD i = 0; i < count; ++i) params[i].cbSize = sizeof(OPTPARAM);
  t->pOptParam = params;
  return t;
}

// Only the document and printer modes with a non-null parameter block are served; anything else
// sets ERROR_INVALID_PARAMETER.
HRESULT hrOEMPropertyPage(Zev80uiModule& m, DWORD mode, OEMCUIPPARAM* p) {
  m.diag().WriteDiagEvent(DIAG_ENTRY, u"hrOEMPropertyPage entry.");
  HRESULT hr;
  if (mode == OEMCUIP_DOCPROP && p) {
    hr = hrDocumentPropertyPage(m, p);
  } else if (mode == OEMCUIP_PRNPROP && p) {
    hr = hrPrinterPropertyPage(m, p);
  } else {
    m.diag().WriteDiagEvent(DIAG_ERROR, u"hrOEMPropertyPage() ERROR_INVALID_PARAMETER.");
    SetLastError(ERROR_INVALID_PARAMETER);
    hr = E_FAIL;
  }
  m.diag().WriteDiagEvent(DIAG_LEAVE, u"hrOEMPropertyPage leave.");
  return hr;
}

// A null item array marks the first call: the configuration is read and kDocumentItemCount items
// are asked for. The second call fills the array the core UI then provides.
HRESULT hrDocumentPropertyPage(Zev80uiModule& m, OEMCUIPPARAM* p) {
  if (!p->pOEMOptItems) {
    m.diag().WriteDiagEvent(DIAG_ENTRY, u"hrDocumentPropertyPage entry.");
    if (!m.setting.hrReadConfig()) return E_INVALIDARG;
    p->cOEMOptItems = kDocumentItemCount;
    m.diag().WriteDiagEvent(DIAG_UI_ENTRY, u"hrDocumentPropertyPage() requesting items.");
    return S_OK;
  }
  m.diag().WriteDiagEvent(DIAG_UI_ENTRY, u"hrDocumentPropertyPage() fill out items.");
  // The callback and the module pointer are stored before any step that can fail, so the callbacks
  // can always find this module.
  p->OEMCUIPCallback = OEMDocUICallBack;
  p->pOEMUserData = &m;
  ClearItems(p);
  LoadDefaultPaperName(m);
  if (!m.setting.hrReadConfig()) return E_INVALIDARG;

  TRUNIKSETTING& s = m.setting;
  ItemBuilder b(m, p);
  if (!ConversionItem(m, b, 0, 1)) return OutOfMemory(m, u"hrDocumentPropertyPage");
  // Item 1 is a two-choice OFF/ON combo that holds ImageSettingsXML.
  if (!b.Combo(1, 2, b.Indexed(kImageLabels[0]), 2, s.ImageSettingsXML))
    return OutOfMemory(m, u"hrDocumentPropertyPage");
  b.Choice(1, 0, Fixed(u"OFF"));
  b.Choice(1, 1, Fixed(u"ON"));
  b.Head(2, 2, b.Indexed(kImageLabels[1]));
  for (int i = 3; i <= 7; ++i) {
    const Range r = kEditRanges[i - 3];
    char16_t* fmt = b.Indexed(kImageLabels[i - 1]);
    // The label string is a format filled with the item's range bounds. When the label cannot be
    // loaded, the name is left null.
    char16_t* name = fmt ? b.Copy(FormatFixed(fmt, {r.lo, r.hi}), kRangeLabelChars) : nullptr;
    if (!b.Edit(i, 3, name, *EditMember(s, i))) return OutOfMemory(m, u"hrDocumentPropertyPage");
  }
  if (!PaperItem(m, b, 8, 1)) return OutOfMemory(m, u"hrDocumentPropertyPage");
  if (!SpeedItem(m, b, 9, 1)) return OutOfMemory(m, u"hrDocumentPropertyPage");
  return S_OK;
}

// Uses the same two-call protocol as the document page, but asks for kPrinterItemCount items.
HRESULT hrPrinterPropertyPage(Zev80uiModule& m, OEMCUIPPARAM* p) {
  if (!p->pOEMOptItems) {
    m.diag().WriteDiagEvent(DIAG_ENTRY, u"hrPrinterPropertyPage entry.");
    if (!m.setting.hrReadConfig()) return E_INVALIDARG;
    p->cOEMOptItems = kPrinterItemCount;
    m.diag().WriteDiagEvent(DIAG_UI_ENTRY, u"hrPrinterPropertyPage() requesting items.");
    m.diag().WriteDiagEvent(DIAG_LEAVE, u"hrPrinterPropertyPage leave.");
    return S_OK;
  }
  m.diag().WriteDiagEvent(DIAG_UI_ENTRY, u"hrPrinterPropertyPage() fill out items.");
  p->OEMCUIPCallback = OEMPrinterUICallBack;
  p->pOEMUserData = &m;
  ClearItems(p);
  LoadDefaultPaperName(m);
  if (!m.setting.hrReadConfig()) return E_INVALIDARG;
  m.diag().WriteDiagEvent(DIAG_UI_ENTRY, u"hrReadConfig() return.");

  ItemBuilder b(m, p);
  HRESULT hr = S_OK;
  b.Head(0, 1, b.ByLang(22, 25, 26));
  b.Head(1, 2, b.ByLang(46, 140, 141));
  // Item 2 offers four voice choices. When a later item fails, the items already built stay in the
  // array and E_OUTOFMEMORY is returned.
  if (b.Combo(2, 3, b.ByLang(41, 78, 95), 4, m.setting.VoiceGuidance)) {
    const int lang = Lang3(m.ui_language());
    for (int k = 0; k < 4; ++k) b.Choice(2, k, W(b.String(kVoiceIds[lang][k])));
    if (!ConversionItem(m, b, 3, 3) || !PaperItem(m, b, 4, 2) || !SpeedItem(m, b, 5, 2))
      hr = OutOfMemory(m, u"hrPrinterPropertyPage");
  } else {
    hr = OutOfMemory(m, u"hrPrinterPropertyPage");
  }
  if (hr == S_OK) m.diag().WriteDiagEvent(DIAG_UI_ENTRY, u"Set Item 5.");
  m.diag().WriteDiagEvent(DIAG_LEAVE, u"hrPrinterPropertyPage leave.");
  return hr;
}

// Items 0 to 9 are read only when at least 10 exist. APPLYNOW copies the items into the settings
// and writes them. SETACTIVE copies the settings back into the items. KILLACTIVE copies the items
// in and writes only if something changed.
LONG DocumentCallback(Zev80uiModule& m, CPSUICBPARAM* cb, OEMCUIPPARAM* p) {
  auto& d = m.diag();
  d.WriteDiagEventF(DIAG_CALLBACK, u"OEMDocUICallBack() entry (%d)", {unsigned{cb->Reason}});
  TRUNIKSETTING& s = m.setting;
  OPTITEM* items = p->pOEMOptItems;
  const bool complete = items && p->cOEMOptItems >= 10;
  LONG action = CPSUICB_ACTION_NONE;
  switch (cb->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      d.WriteDiagEvent(DIAG_CALLBACK_2, u"CPSUICB_REASON_SEL_CHANGED enter.");
      break;
    case CPSUICB_REASON_APPLYNOW: {
      d.WriteDiagEvent(DIAG_CALLBACK_2, u"CPSUICB_REASON_APPLYNOW enter.");
      if (complete) {
        s.ImageConversion = static_cast<uint16_t>(items[0].Sel);
        s.ImageSettingsXML = static_cast<uint16_t>(items[1].Sel);
        for (int i = 3; i <= 7; ++i)
          *EditMember(s, i) = ParseEditValue(U(items[i].pSel), EditItemRange(i));
        s.PaperNo = PaperSel(s, items[8].Sel);
        ForEachSpeedItem(m, p, 9, [](OPTITEM& it, PaperRecord& r) { r.DiffSpeed = StepSel(it.Sel); });
      }
      // The write happens even when the array was too short to read, and a failure ends the
      // callback with no action.
      if (!s.hrWriteConfig(p)) {
        d.WriteDiagEvent(DIAG_ERROR, u"CPSUICB_REASON_APPLYNOW error.");
        return CPSUICB_ACTION_NONE;
      }
      // Copies are forced to 1, and only after the configuration has been written.
      if (p->pPublicDM) p->pPublicDM->dmCopies = 1;
      break;
    }
    case CPSUICB_REASON_SETACTIVE: {
      d.WriteDiagEvent(DIAG_CALLBACK_2, u"CPSUICB_REASON_SETACTIVE enter.");
      if (!complete) break;
      bool changed = false;
      auto set_sel = [&changed](OPTITEM& it, LONG v) {
        if (it.Sel != v) {
          it.Sel = v;
          it.Flags |= OPTIF_CHANGED;
          changed = true;
        }
      };
      set_sel(items[0], s.ImageConversion);
      set_sel(items[1], s.ImageSettingsXML);
      for (int i = 3; i <= 7; ++i) {
        const double stored = *EditMember(s, i);
        auto* buf = reinterpret_cast<char16_t*>(items[i].pSel);
        // The stored value is compared with the parsed text. Out-of-range text parses as 0, so it
        // is rewritten unless the stored value is itself 0.
        if (buf && ParseEditValue(buf, EditItemRange(i)) != stored) {
          const std::u16string text = FixedText(stored, 1);
          // The buffer Edit allocated holds kEditChars units, so at most kEditChars - 1 characters
          // are written, followed by a terminator.
          const size_t n = std::min<size_t>(text.size(), kEditChars - 1);
          std::memcpy(buf, text.data(), n * sizeof(char16_t));
          buf[n] = 0;
          items[i].Flags |= OPTIF_CHANGED;
          changed = true;
        }
      }
      set_sel(items[8], s.PaperNo);
      ForEachSpeedItem(m, p, 9, [&](OPTITEM& it, PaperRecord& r) { set_sel(it, r.DiffSpeed); });
      // OPTIF_CHANGED on the action asks the UI to redraw the items marked changed.
      action = changed ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
      break;
    }
    case CPSUICB_REASON_KILLACTIVE: {
      d.WriteDiagEvent(DIAG_CALLBACK_2, u"CPSUICB_REASON_KILLACTIVE enter.");
      if (!complete) break;
      bool changed = false;
      auto pull = [&changed](uint16_t& member, LONG sel) {
        if (member != static_cast<uint16_t>(sel)) {
          member = static_cast<uint16_t>(sel);
          changed = true;
        }
      };
      pull(s.ImageConversion, items[0].Sel);
      pull(s.ImageSettingsXML, items[1].Sel);
      for (int i = 3; i <= 7; ++i) {
        const double v = ParseEditValue(U(items[i].pSel), EditItemRange(i));
        if (*EditMember(s, i) != v) {
          *EditMember(s, i) = v;
          changed = true;
        }
      }
      pull(s.PaperNo, PaperSel(s, items[8].Sel));
      ForEachSpeedItem(m, p, 9, [&](OPTITEM& it, PaperRecord& r) { pull(r.DiffSpeed, StepSel(it.Sel)); });
      if (changed && !s.hrWriteConfig(p)) {
        d.WriteDiagEvent(DIAG_ERROR, u"CPSUICB_REASON_KILLACTIVE error.");
        return CPSUICB_ACTION_NONE;
      }
      break;
    }
    default:
      break;
  }
  d.WriteDiagEvent(DIAG_CALLBACK, u"OEMDocUICallBack() leave.");
  return action;
}

// On a paper change the selection goes into PaperNo at once. APPLYNOW copies the items in, clears
// the flip when it is not supported, writes the configuration, and only then hands the print mode
// to the communication layer.
LONG PrinterCallback(Zev80uiModule& m, CPSUICBPARAM* cb, OEMCUIPPARAM* p) {
  auto& d = m.diag();
  d.WriteDiagEventF(DIAG_CALLBACK, u"OEMPrinterUICallBack() entry (%d)", {unsigned{cb->Reason}});
  TRUNIKSETTING& s = m.setting;
  OPTITEM* items = p->pOEMOptItems;
  const bool complete = items && p->cOEMOptItems >= kPrinterItemCount;
  LONG action = CPSUICB_ACTION_NONE;
  switch (cb->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      d.WriteDiagEvent(DIAG_CALLBACK_2, u"CPSUICB_REASON_SEL_CHANGED entry.");
      // The raw selection is compared with PaperNo, and a selection that is out of range is stored
      // as paper 0.
      if (complete && items[4].Sel != s.PaperNo) {
        s.PaperNo = PaperSel(s, items[4].Sel);
        action = CPSUICB_ACTION_OPTIF_CHANGED;
      }
      d.WriteDiagEvent(DIAG_CALLBACK_2, u"CPSUICB_REASON_SEL_CHANGED success.");
      break;
    case CPSUICB_REASON_APPLYNOW:
      d.WriteDiagEvent(DIAG_CALLBACK_2, u"CPSUICB_REASON_APPLYNOW entry.");
      if (complete) {
        s.VoiceGuidance = static_cast<uint16_t>(items[2].Sel);
        s.ImageConversion = static_cast<uint16_t>(items[3].Sel);
        s.PaperNo = PaperSel(s, items[4].Sel);
        ForEachSpeedItem(m, p, 5, [](OPTITEM& it, PaperRecord& r) { r.DiffSpeed = StepSel(it.Sel); });
      }
      if (!s.FlipHorizontalSupported) s.wFlipHorizontal = 0;
      if (!s.hrWriteConfig(p)) {
        d.WriteDiagEvent(DIAG_ERROR, u"CPSUICB_REASON_APPLYNOW error.");
        return CPSUICB_ACTION_NONE;
      }
      // This is reached only after a successful write, so the communication layer gets the saved
      // settings.
      m.comm.BidiComPrintModeFrom(s);
      d.WriteDiagEvent(DIAG_CALLBACK_2, u"CPSUICB_REASON_APPLYNOW success.");
      action = CPSUICB_ACTION_ITEMS_APPLIED;
      break;
    default:
      break;
  }
  d.WriteDiagEvent(DIAG_CALLBACK, u"OEMPrinterUICallBack() leave.");
  return action;
}

// Without the module the fill phase left in pOEMUserData the callbacks do nothing: no other
// module's settings may be changed or written in its place.
LONG APIENTRY OEMDocUICallBack(PCPSUICBPARAM cb, POEMCUIPPARAM p) {
  // Guarded below turns any exception from the callback into CPSUICB_ACTION_NONE.
  if (!cb || !p || !p->pOEMUserData) return CPSUICB_ACTION_NONE;
  auto* m = static_cast<Zev80uiModule*>(p->pOEMUserData);
  return Guarded(m, LONG{CPSUICB_ACTION_NONE}, [&] { return DocumentCallback(*m, cb, p); });
}

LONG APIENTRY OEMPrinterUICallBack(PCPSUICBPARAM cb, POEMCUIPPARAM p) {
  if (!cb || !p || !p->pOEMUserData) return CPSUICB_ACTION_NONE;
  auto* m = static_cast<Zev80uiModule*>(p->pOEMUserData);
  return Guarded(m, LONG{CPSUICB_ACTION_NONE}, [&] { return PrinterCallback(*m, cb, p); });
}

}  // namespace zev::oemui
