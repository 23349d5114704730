// The standard controls: their class names, their notifications to the dialog, and the
// messages each class answers.
#include <algorithm>
#include <iterator>

#include "node.h"
#include "zev/platform/text.h"

namespace zev::ui {

namespace headless {

// Maps a template's window class to a name. A numeric atom listed in the switch gives the standard
// spelling, and any other atom gives "#" followed by its decimal digits. A textual class comes
// back unchanged.
std::u16string ClassName(const resources::ResId& cls) {
  if (auto atom = resources::ResIdNumber(cls)) {
    switch (static_cast<resources::ControlAtom>(*atom)) {
      case resources::ControlAtom::Button: return std::u16string(kClassButton);
      case resources::ControlAtom::Edit: return std::u16string(kClassEdit);
      case resources::ControlAtom::Static: return std::u16string(kClassStatic);
      case resources::ControlAtom::ListBox: return std::u16string(kClassListBox);
      case resources::ControlAtom::ScrollBar: return u"ScrollBar";
      case resources::ControlAtom::ComboBox: return std::u16string(kClassComboBox);
    }
    return u"#" + platform::Utf8ToUtf16(std::to_string(*atom));
  }
  return resources::ResIdText(cls);
}

// Copies text into a caller's buffer of capacity characters and zero-terminates it, returning the
// count copied without the terminator. A null buffer or a capacity of 0 copies nothing and returns
// 0.
intptr_t CopyOut(const std::u16string& text, size_t capacity, intptr_t lparam) {
  auto* out = reinterpret_cast<char16_t*>(lparam);
  if (!out || capacity == 0) return 0;
  // One slot is kept for the terminator: text "hello" with capacity 4 copies "hel", writes 0 at
  // out[3] and returns 3.
  const size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
  return static_cast<intptr_t>(n);
}

// Joins the four fields with dots and leaves a blank (-1) field empty, so {10, -1, 0, 5} reads
// "10..0.5".
std::u16string FormatAddress(const std::array<int, 4>& f) {
  std::u16string s;
  for (size_t i = 0; i < 4; ++i) {
    if (i) s += u'.';
    if (f[i] >= 0) s += platform::Utf8ToUtf16(std::to_string(f[i]));
  }
  return s;
}

// The control reads dotted text field by field; a number above 255 is taken as 255.
std::array<int, 4> ParseAddress(std::u16string_view text) {
  std::array<int, 4> f{-1, -1, -1, -1};
  size_t field = 0;
  for (char16_t c : text) {
    if (c == u'.') {
      // A fourth dot ends the parse, so in "1.2.3.4.5" the trailing 5 is ignored.
      if (++field == 4) break;
      continue;
    }
    if (c < u'0' || c > u'9') continue;
    // A blank field counts as 0 once a digit arrives, and characters other than digits and dots
    // are skipped. "10.300.x.5" gives {10, 255, -1, 5}: the second field goes 3, 30, then 300
    // clamps to 255 and stays there, and the third field never sees a digit.
    f[field] = std::min(255, std::max(f[field], 0) * 10 + (c - u'0'));
  }
  return f;
}

std::string U8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

}  // namespace headless

using headless::CopyOut;
using headless::TextArg;

// Sends WM_COMMAND to the control's dialog at once. The control id goes in the low word, the code
// in the high word, and the control's handle is the lparam. A control without a parent is skipped.
void HeadlessBackend::Notify(Hwnd control, uint16_t code) {
  const Node* c = Find(control);
  if (!c || !c->parent) return;
  SendMessage(c->parent, wm::Command, MakeWParam(static_cast<uint16_t>(c->id), code),
              static_cast<intptr_t>(control));
}

// Dialogs and top-level windows get WM_SETFOCUS or WM_KILLFOCUS through their own handler.
// Controls instead tell their dialog with a class-specific code; list boxes and buttons do so only
// with their Notify style bit, and other classes say nothing.
void HeadlessBackend::FocusNotification(Hwnd hwnd, bool gained) {
  Node* n = Find(hwnd);
  if (!n) return;
  if (n->kind != Node::Kind::Control) {
    bool handled = true;
    Call(hwnd, gained ? wm::SetFocus : wm::KillFocus, 0, 0, handled);
    return;
  }
  // An IP address control reports through the edit codes.
  if (n->Is(kClassEdit) || n->Is(kClassIpAddress)) Notify(hwnd, gained ? en::SetFocus : en::KillFocus);
  else if (n->Is(kClassComboBox)) Notify(hwnd, gained ? cbn::SetFocus : cbn::KillFocus);
  else if (n->Is(kClassListBox) && (n->style & lbs::Notify))
    Notify(hwnd, gained ? lbn::SetFocus : lbn::KillFocus);
  else if (n->Is(kClassButton) && (n->style & bs::Notify))
    Notify(hwnd, gained ? bn::SetFocus : bn::KillFocus);
}

namespace {

// List and combo boxes answer the same requests on their rows under different message
// numbers: one row per request, the list box's number and the combo box's.
enum class RowRequest { Add, Insert, Delete, Reset, SetSel, GetSel, GetText, GetTextLen, GetCount };
struct RowMessage {
  RowRequest request;
  uint32_t list;
  uint32_t combo;
};
constexpr RowMessage kRowMessages[] = {
    {RowRequest::Add, lb::AddString, cb::AddString},
    {RowRequest::Insert, lb::InsertString, cb::InsertString},
    {RowRequest::Delete, lb::DeleteString, cb::DeleteString},
    {RowRequest::Reset, lb::ResetContent, cb::ResetContent},
    {RowRequest::SetSel, lb::SetCurSel, cb::SetCurSel},
    {RowRequest::GetSel, lb::GetCurSel, cb::GetCurSel},
    {RowRequest::GetText, lb::GetText, cb::GetLbText},
    {RowRequest::GetTextLen, lb::GetTextLen, cb::GetLbTextLen},
    {RowRequest::GetCount, lb::GetCount, cb::GetCount},
};

// A list or combo box's rows, selection and (combo) text.
intptr_t RowsMessage(HeadlessBackend::Node& n, bool list, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  // The message number is looked up in this class's column of kRowMessages; a number found in
  // neither column answers 0 and changes nothing.
  const auto row = std::find_if(std::begin(kRowMessages), std::end(kRowMessages),
                                [&](const RowMessage& m) { return (list ? m.list : m.combo) == msg; });
  if (row == std::end(kRowMessages)) return 0;
  const bool combo = !list;
  auto& items = n.items;
  const auto count = static_cast<intptr_t>(items.size());
  const auto index = static_cast<intptr_t>(wparam);
  const intptr_t err = -1;
  // Inserts the lparam text, or empty text when lparam is null, at a position; any position
  // outside 0..count appends. A selection at or after the position moves down one, so with three
  // rows, selection 1 and an insert at 1, the selection becomes 2.
  auto insert_at = [&](intptr_t at) -> intptr_t {
    const std::u16string text(TextArg(lparam) ? TextArg(lparam) : u"");
    if (at < 0 || at > count) at = count;
    items.insert(items.begin() + at, text);
    if (n.selection >= at) ++n.selection;
    return at;
  };
  switch (row->request) {
    case RowRequest::Add:
      if (list && (n.style & lbs::Sort)) {
        const std::u16string text(TextArg(lparam) ? TextArg(lparam) : u"");
        // upper_bound compares code units, so uppercase sorts before lowercase, and a row equal to
        // existing ones goes after them. Combo boxes and unsorted lists append.
        return insert_at(std::upper_bound(items.begin(), items.end(), text) - items.begin());
      }
      return insert_at(count);
    // wparam -1 appends, as does any other out-of-range index through insert_at.
    case RowRequest::Insert: return insert_at(index == -1 ? count : index);
    case RowRequest::Delete:
      if (index < 0 || index >= count) return err;
      items.erase(items.begin() + index);
      if (n.selection == index) n.selection = -1;
      else if (n.selection > index) --n.selection;
      // Answers the number of rows left: deleting row 0 of three with selection 2 returns 2 and
      // moves the selection to 1.
      return count - 1;
    case RowRequest::Reset:
      items.clear();
      n.selection = -1;
      if (combo) n.text.clear();
      return 0;
    case RowRequest::SetSel:
      // -1 clears the selection and still answers with the error value.
      if (index < 0 || index >= count) {
        n.selection = -1;
        if (combo) n.text.clear();
        return err;
      }
      n.selection = static_cast<int>(index);
      // A combo box's edit text follows its selected row.
      if (combo) n.text = items[static_cast<size_t>(index)];
      return index;
    case RowRequest::GetSel: return n.selection;
    case RowRequest::GetCount: return count;
    case RowRequest::GetTextLen:
      return index >= 0 && index < count ? static_cast<intptr_t>(items[static_cast<size_t>(index)].size()) : err;
    case RowRequest::GetText: {
      if (index < 0 || index >= count) return err;
      const std::u16string& t = items[static_cast<size_t>(index)];
      return CopyOut(t, t.size() + 1, lparam);  // the caller sized its buffer by the length
    }
  }
  return 0;
}

// Keeps the address as four ints, with -1 for a blank field.
intptr_t AddressMessage(HeadlessBackend::Node& n, uint32_t msg, intptr_t lparam) {
  switch (msg) {
    case ipm::ClearAddress: n.ip = {-1, -1, -1, -1}; return 0;
    case ipm::SetAddress: {
      const auto a = static_cast<uint32_t>(lparam);
      // Each field is one byte of lparam, first field in the top byte, so 0x0A000105 gives {10, 0,
      // 1, 5}, and no field comes out blank.
      n.ip = {int(a >> 24), int((a >> 16) & 0xFF), int((a >> 8) & 0xFF), int(a & 0xFF)};
      return 0;
    }
    case ipm::GetAddress: {
      uint32_t a = 0;
      intptr_t fields = 0;
      for (int f : n.ip) {
        // Blank fields pack as 0: {10, -1, 0, 5} packs to 0x0A000005 and answers 3, the count of
        // filled fields.
        a = (a << 8) | static_cast<uint32_t>(f < 0 ? 0 : f);
        fields += f >= 0;
      }
      if (lparam) *reinterpret_cast<uint32_t*>(lparam) = a;
      return fields;
    }
    case ipm::IsBlank: return std::all_of(n.ip.begin(), n.ip.end(), [](int f) { return f < 0; });
    default: return 0;
  }
}

intptr_t StaticMessage(HeadlessBackend::Node& n, uint32_t msg, intptr_t lparam) {
  switch (msg) {
    case stm::SetImage: {  // answers the previous image
      const intptr_t old = n.image;
      n.image = lparam;
      return old;
    }
    case stm::GetImage: return n.image;
    default: return 0;
  }
}

}  // namespace

// Window text messages are handled for every class first, then the rest goes by class. A control
// never reaches a MessageHandler, and anything its class does not answer returns 0.
intptr_t HeadlessBackend::ControlMessage(Node& n, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  const Hwnd self = n.hwnd;
  switch (msg) {
    case wm::SetText: return SetWindowText(self, TextArg(lparam) ? TextArg(lparam) : u"");
    // wparam is the caller's buffer capacity in characters.
    case wm::GetText: return CopyOut(GetWindowText(self), wparam, lparam);
    case wm::GetTextLength: return static_cast<intptr_t>(GetWindowText(self).size());
    default: break;
  }
  if (n.Is(kClassListBox)) return RowsMessage(n, true, msg, wparam, lparam);
  if (n.Is(kClassComboBox)) return RowsMessage(n, false, msg, wparam, lparam);
  if (n.Is(kClassButton)) {
    switch (msg) {
      case bm::GetCheck: return n.check;
      case bm::SetCheck: n.check = static_cast<int>(wparam); return 0;
      // The button's own style is the low word; the window styles above it stay.
      case bm::SetStyle: n.style = (n.style & 0xFFFF0000u) | (static_cast<uint32_t>(wparam) & 0xFFFFu); return 0;
      case bm::Click:
        // A disabled button ignores the click. An enabled one sends BN_CLICKED to its dialog
        // before returning.
        if (IsWindowEnabled(self)) Notify(self, bn::Clicked);
        return 0;
      default: return 0;
    }
  }
  if (n.Is(kClassIpAddress)) return AddressMessage(n, msg, lparam);
  if (n.Is(kClassStatic)) return StaticMessage(n, msg, lparam);
  return 0;
}

}  // namespace zev::ui
