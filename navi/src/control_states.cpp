#include "zev/navi/control_states.h"

#include <array>
#include <string_view>

#include "zev/resources/navi_ids.h"

namespace zev::navi {
namespace {

// How "C" empties a control.
enum class Kind { Dialog, List, Button, Edit, Combo, Address, Label };

// One cell: what the event does to a control. Letters, applied in this order:
//   E enable, D disable, C empty (edit text, address fields, combo selection, list rows),
//   T set the text (the caller's, or the fixed one after '='), U uncheck,
//   then F keyboard focus and X default button (which also takes the focus).
// Conditions, lower case: w only in Wi-Fi mode, l only in wired (LAN) mode, s only when the
// scan succeeded. Row 0 stands for the dialog itself.
struct Row {
  int control;
  Kind kind;
  std::array<std::string_view, kStateEvents> cells;
};

// clang-format off
//                 Scan end Wi-Fi  Wired  List    List    DHCP  Fixed   Connect Disc.  Admin Admin
//                                        focus   select                ok      ok     on    off
#define ROW(id, kind, ...) Row{id, Kind::kind, {__VA_ARGS__}}
constexpr Row kRows[] = {
  ROW(IDC_NETWORK_LIST,   List,    "Es", "E",  "DC", "",  "",  "",   "",   "Dw", "",  "Dw", "Ew"),
  ROW(IDC_RESCAN,         Button,  "",   "E",  "D",  "",  "",  "",   "",   "Dw", "",  "Dw", "Ew"),
  ROW(IDC_SSID,           Edit,    "DC", "E",  "DC", "E", "T", "",   "",   "D",  "",  "",   ""),
  ROW(IDC_SECURITY_KEY,   Edit,    "DC", "E",  "DC", "E", "F", "",   "",   "D",  "",  "",   ""),
  ROW(IDC_ADDRESS_MODE,   Combo,   "DC", "C",  "EC", "E", "",  "",   "",   "D",  "",  "Dl", "El"),
  ROW(IDC_IP_ADDRESS,     Address, "DC", "DC", "DC", "",  "",  "DC", "EC", "T",  "",  "E",  "D"),
  ROW(IDC_GATEWAY,        Address, "DC", "DC", "DC", "",  "",  "DC", "EC", "",   "",  "",   ""),
  ROW(IDC_NETMASK,        Address, "DC", "DC", "DC", "",  "",  "DC", "ET=255.255.255.000", "", "", "", ""),
  ROW(IDC_DNS,            Address, "DC", "DC", "DC", "",  "",  "DC", "EC", "",   "",  "",   ""),
  ROW(IDC_CONNECT,        Button,  "D",  "D",  "D",  "",  "",  "EX", "E",  "D",  "E", "",   ""),
  ROW(IDC_DISCONNECT,     Button,  "D",  "D",  "D",  "",  "",  "",   "",   "E",  "",  "",   ""),
  ROW(IDC_ADD_PRINTER,    Button,  "D",  "D",  "D",  "",  "",  "",   "",   "EX", "",  "E",  "D"),
  ROW(IDC_PORT_NAME,      Edit,    "D",  "DC", "DC", "",  "",  "",   "",   "ET", "",  "E",  "D"),
  ROW(IDC_LABEL_SSID,     Label,   "D",  "E",  "D",  "E", "",  "",   "",   "D",  "",  "",   ""),
  ROW(IDC_LABEL_KEY,      Label,   "D",  "E",  "D",  "E", "",  "",   "",   "D",  "",  "",   ""),
  ROW(IDC_LABEL_PORT_NAME, Label,  "D",  "D",  "D",  "",  "",  "",   "",   "E",  "",  "E",  "D"),
  ROW(IDC_LABEL_IP_ADDRESS, Label, "D",  "D",  "D",  "",  "",  "D",  "E",  "",   "",  "E",  "D"),
  ROW(IDC_LABEL_GATEWAY,  Label,   "D",  "",   "",   "",  "",  "D",  "E",  "",   "",  "",   ""),
  ROW(IDC_LABEL_NETMASK,  Label,   "D",  "",   "",   "",  "",  "D",  "E",  "",   "",  "",   ""),
  ROW(IDC_LABEL_DNS,      Label,   "D",  "",   "",   "",  "",  "D",  "E",  "",   "",  "",   ""),
  ROW(IDC_LABEL_ADDRESS_MODE, Label, "D", "",  "E",  "E", "",  "",   "",   "D",  "",  "Dl", "El"),
  ROW(IDC_ADMIN_MODE,     Button,  "",   "EU", "EU", "",  "D", "D",  "D",  "D",  "",  "",   ""),
  ROW(IDC_NOTE,           Label,   "",   "E",  "E",  "",  "D", "D",  "D",  "D",  "",  "",   ""),
  ROW(0,                  Dialog,  "",   "",   "F",  "",  "",  "",   "",   "",   "",  "",   ""),
};
#undef ROW
// clang-format on

constexpr bool CellIsValid(std::string_view cell) {
  for (size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (c == 'T' && i + 1 < cell.size() && cell[i + 1] == '=') return true;  // the rest is text
    if (std::string_view("EDCTUFXwls").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Splits a cell into its letters and its fixed text.
struct Cell {
  std::string_view letters;
  std::string_view text;
  bool has(char c) const { return letters.find(c) != std::string_view::npos; }
};
Cell Parse(std::string_view cell) {
  const size_t eq = cell.find('=');
  if (eq == std::string_view::npos) return {cell, {}};
  return {cell.substr(0, eq), cell.substr(eq + 1)};
}

bool Applies(const Cell& c, const StateContext& ctx) {
  if (c.has('w') && !ctx.wifi) return false;
  if (c.has('l') && ctx.wifi) return false;
  if (c.has('s') && !ctx.success) return false;
  return !c.letters.empty();
}

void Empty(const ui::Control& c, Kind kind) {
  switch (kind) {
    case Kind::List: c.ListReset(); break;
    case Kind::Combo: c.ComboSelect(-1); break;
    case Kind::Address: c.ClearAddress(); break;
    case Kind::Edit: c.SetText(u""); break;
    default: break;
  }
}

}  // namespace

std::optional<uint32_t> FullAddress(std::u16string_view dotted) {
  uint32_t value = 0;
  int fields = 0;
  size_t at = 0;
  for (;;) {
    const size_t dot = dotted.find(u'.', at);
    const std::u16string_view field = dotted.substr(at, dot == std::u16string_view::npos ? dot : dot - at);
    if (field.empty() || field.size() > 3) return std::nullopt;
    uint32_t v = 0;
    for (char16_t ch : field) {
      if (ch < u'0' || ch > u'9') return std::nullopt;
      v = v * 10 + static_cast<uint32_t>(ch - u'0');
    }
    if (v > 255 || ++fields > 4) return std::nullopt;
    value = value << 8 | v;
    if (dot == std::u16string_view::npos) break;
    at = dot + 1;
  }
  if (fields != 4) return std::nullopt;
  return value;
}

void SetAddressText(const ui::Control& control, std::u16string_view dotted) {
  // The window system's address control takes its four fields by its own message; a text
  // with a field missing can only go in as text, which leaves that field blank.
  if (const auto value = FullAddress(dotted)) control.SetAddress(*value);
  else control.SetText(std::u16string(dotted));
}

void ApplyControlStates(ui::DialogRef dialog, StateEvent event, const StateContext& ctx) {
  const size_t column = static_cast<size_t>(event);
  // Enabled bits and contents first, row by row; the focus and the default button last, so
  // that they land on a control that is already open.
  for (const Row& r : kRows) {
    const Cell c = Parse(r.cells[column]);
    if (r.control == 0 || !Applies(c, ctx)) continue;
    const ui::Control control = dialog.Item(r.control);
    if (c.has('E')) control.Enable(true);
    if (c.has('D')) control.Enable(false);
    if (c.has('C')) Empty(control, r.kind);
    if (c.has('T')) {
      std::u16string text;
      if (!c.text.empty()) text.assign(c.text.begin(), c.text.end());
      else if (const auto it = ctx.texts.find(r.control); it != ctx.texts.end()) text = it->second;
      else continue;
      if (r.kind == Kind::Address) SetAddressText(control, text);
      else control.SetText(text);
    }
    if (c.has('U')) control.SetCheck(0);
  }
  for (const Row& r : kRows) {
    const Cell c = Parse(r.cells[column]);
    if (!Applies(c, ctx)) continue;
    if (c.has('X')) {
      dialog.SetDefaultId(r.control);
      dialog.GotoControl(r.control);
    } else if (c.has('F')) {
      if (r.control == 0) dialog.backend().SetFocus(dialog.hwnd());
      else dialog.Item(r.control).Focus();
    }
  }
}

// Every cell reads as the header says; a typo in the table fails the build.
static_assert([] {
  for (const Row& r : kRows)
    for (std::string_view cell : r.cells)
      if (!CellIsValid(cell)) return false;
  return true;
}());

}  // namespace zev::navi
