// Looking at one window as it stands: its controls in z-order with what a screen reader says
// about each, the Tab walk there and back, and the layout at the screen's density.
#include "check.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace a11y {
namespace {

using zev::a11ycheck::AccessibleName;
using zev::a11ycheck::Child;
using zev::a11ycheck::NamedByOwnText;
using zev::a11ycheck::RoleName;
using zev::a11ycheck::RoleOf;
using zev::a11ycheck::TakesFocus;

// One child as the live window shows it. rect is in screen coordinates so that controls of the
// window and of its page can be compared. name is what the naming rules give it.
struct Control {
  HWND hwnd = nullptr;
  HWND container = nullptr;  // the dialog (or page) whose child it is
  std::wstring cls, text;
  DWORD style = 0;
  int id = 0;
  RECT rect{};  // screen coordinates
  bool visible = false, enabled = false;
  Role role = Role::Other;
  std::wstring name;
  bool hidden_label = false;  // a static text that is only there to name the next control
};

// Each wchar_t unit is copied as one char16_t. On Windows both are UTF-16 code units, so nothing
// is converted.
std::u16string U16(const std::wstring& w) { return std::u16string(w.begin(), w.end()); }

// Formats a value as 0x plus upper-case hex digits, for example 0x50010000.
std::string Hex(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%lX", static_cast<unsigned long>(v));
  return b;
}

std::string Num(long v) { return std::to_string(v); }

// The id and class, plus the spoken name when there is one, for example: control 1002 (ListBox
// "Errors").
std::string Describe(const Control& c) {
  std::string s = "control " + Num(c.id) + " (" + U8(c.cls);
  if (!c.name.empty()) s += " \"" + U8(c.name) + "\"";
  return s + ")";
}

// The children of a dialog in z-order, as the naming rules see them.
std::vector<Control> ChildrenOf(HWND container) {
  // out and rules run in step, index for index. AccessibleName needs the whole sibling list, so
  // names are given only in the second loop, after every child has been read.
  std::vector<Control> out;
  std::vector<Child> rules;
  // GW_CHILD followed by GW_HWNDNEXT yields the children from the top of the z-order down, the
  // order the label search walks back through.
  for (HWND h = GetWindow(container, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    Control c;
    c.hwnd = h;
    c.container = container;
    c.cls = ClassOf(h);
    c.text = TextOf(h);
    c.style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
    c.id = GetDlgCtrlID(h);
    // As in the template test, 0xFFFF becomes -1, so picture notes for unnumbered icons match the
    // live window too.
    if (c.id == 0xFFFF) c.id = -1;
    GetWindowRect(h, &c.rect);
    c.visible = IsWindowVisible(h);
    c.enabled = IsWindowEnabled(h);
    Child rule{U16(c.cls), c.style, U16(c.text), c.id};
    // This is an exact comparison with WC_TABCONTROLW, unlike RoleOf's case-blind match.
    if (c.cls == WC_TABCONTROLW) {
      // A tab control speaks its selected tab.
      const int sel = TabCtrl_GetCurSel(h);
      wchar_t buf[256] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = buf;
      item.cchTextMax = 256;
      // With no selection (-1) or a failed query, the rule keeps the window text.
      if (sel >= 0 && TabCtrl_GetItem(h, sel, &item)) rule.text = U16(buf);
    }
    c.role = RoleOf(rule);
    rules.push_back(rule);
    out.push_back(c);
  }
  for (size_t i = 0; i < out.size(); ++i) {
    out[i].name = W(AccessibleName(rules, i).text);
    // A hidden static text stays in the list and still names the next control, because the rules
    // ignore visibility. The table shows it as a hidden label.
    out[i].hidden_label = out[i].role == Role::Text && !out[i].visible;
  }
  return out;
}

// Every control of the window: its own children and those of the page it shows.
std::vector<Control> Snapshot(HWND top) {
  // Only one level is opened. Pages are looked for among the window's own children, and n is taken
  // before the loop, so the controls appended from a page are not searched for pages of their own.
  std::vector<Control> all = ChildrenOf(top);
  const size_t n = all.size();
  for (size_t i = 0; i < n; ++i) {
    // A hidden page is skipped, so only the controls of the page on show come in.
    if (all[i].visible && IsDialogClass(all[i].hwnd)) {
      std::vector<Control> page = ChildrenOf(all[i].hwnd);
      all.insert(all.end(), page.begin(), page.end());
    }
  }
  // The pages themselves are containers, not controls.
  all.erase(std::remove_if(all.begin(), all.end(), [](const Control& c) { return IsDialogClass(c.hwnd); }),
            all.end());
  return all;
}

using DpiForWindow = UINT(WINAPI*)(HWND);

// GetDpiForWindow is looked up once, at run time. Where user32 does not export it, 96 dpi is
// assumed.
UINT WindowDpi(HWND h) {
  static const auto fn = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return fn ? fn(h) : 96;
}

// A device context with the control's own font.
class ControlDc {
 public:
  // Text is measured with the font the control draws with. When WM_GETFONT gives null, the control
  // uses the system font, so the stock SYSTEM_FONT stands in for it.
  explicit ControlDc(HWND h) : h_(h), dc_(GetDC(h)) {
    HFONT f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
    if (!f) f = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    old_ = SelectObject(dc_, f);
    GetTextMetricsW(dc_, &tm_);
  }
  // The old font goes back into the device context before the context is released.
  ~ControlDc() {
    SelectObject(dc_, old_);
    ReleaseDC(h_, dc_);
  }
  // DT_CALCRECT only measures and draws nothing. With DT_SINGLELINE and width 0 the result is the
  // natural width. With DT_WORDBREAK the text wraps at width and cy grows by a line for each wrap.
  SIZE Extent(const std::wstring& text, UINT flags, int width = 0) {
    RECT r{0, 0, width, 0};
    std::wstring t = text;
    DrawTextW(dc_, t.c_str(), static_cast<int>(t.size()), &r, flags | DT_CALCRECT);
    return {r.right - r.left, r.bottom - r.top};
  }
  const TEXTMETRICW& tm() const { return tm_; }

 private:
  HWND h_;
  HDC dc_;
  HGDIOBJ old_;
  TEXTMETRICW tm_{};
};

// The length is asked for first, then a buffer one unit longer for the terminator is filled. A
// length of zero or below, which includes the negative error value, gives an empty string, and the
// result is cut to the count actually returned.
std::wstring ListText(HWND h, UINT len_msg, UINT text_msg, int i) {
  const LRESULT n = SendMessageW(h, len_msg, static_cast<WPARAM>(i), 0);
  if (n <= 0) return {};
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  const LRESULT got = SendMessageW(h, text_msg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(got > 0 ? got : 0));
  return s;
}

// Why the control's text does not fit it; empty when it fits.
std::string FitProblem(const Control& c, UINT dpi) {
  // Hidden controls are never judged for fit.
  if (!c.visible) return {};
  RECT client{};
  GetClientRect(c.hwnd, &client);
  const int w = client.right, h = client.bottom;
  ControlDc dc(c.hwnd);
  const int line = dc.tm().tmHeight;
  // Scales a measure given at 96 dpi to the window's dpi. At 120 dpi, px(8) = MulDiv(8, 120, 96) =
  // 10.
  auto px = [dpi](int at96) { return MulDiv(at96, static_cast<int>(dpi), 96); };
  const std::string size = " (" + Num(w) + "x" + Num(h) + " px)";
  switch (c.role) {
    case Role::Text: {
      if (c.text.empty()) return {};
      const DWORD type = c.style & 0x1F;
      UINT flags = DT_EXPANDTABS | ((c.style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
      // SS_SIMPLE and SS_LEFTNOWORDWRAP draw a single line. The other text statics wrap at the
      // control's width, so cx exceeds w only when one word is wider than the control.
      flags |= (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
      const SIZE e = dc.Extent(c.text, flags, w);
      if (e.cx > w || e.cy > h)
        return "text needs " + Num(e.cx) + "x" + Num(e.cy) + " px" + size;
      return {};
    }
    case Role::PushButton: case Role::CheckBox: case Role::RadioButton: case Role::GroupBox: {
      if (c.text.empty()) return {};
      const bool multi = (c.style & BS_MULTILINE) != 0;
      const SIZE e = dc.Extent(c.text, multi ? DT_WORDBREAK : DT_SINGLELINE, multi ? w : 0);
      int room = w;
      // The room is what is left beside the control's own parts. Example at 120 dpi: a 100 px
      // group box keeps 100 - 2*10 = 80 px, and a 100 px check box keeps 100 - 16 - 5 = 79 px.
      if (c.role == Role::PushButton) room -= 2 * px(3);
      else if (c.role == Role::GroupBox) room -= 2 * px(8);
      else room -= px(13) + px(4);  // the box and the gap before the text
      if (e.cx > room || e.cy > h)
        return "text needs " + Num(e.cx) + "x" + Num(e.cy) + " px, room " + Num(room) + "x" + Num(h) + " px";
      return {};
    }
    case Role::Edit:
      // A single-line edit must be at least one font line high. A multi-line edit scrolls and is
      // not checked.
      if (!(c.style & ES_MULTILINE) && h < line) return "a line of text needs " + Num(line) + " px" + size;
      return {};
    case Role::ComboBox: {
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      // A combo box that does not answer GetComboBoxInfo is passed over.
      if (!GetComboBoxInfo(c.hwnd, &info)) return {};
      // rcItem is the field that shows the chosen item. Every choice must fit its width.
      const int field = info.rcItem.right - info.rcItem.left;
      if (info.rcItem.bottom - info.rcItem.top < line) return "the field is lower than a line of text";
      const int n = static_cast<int>(SendMessageW(c.hwnd, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        const std::wstring t = ListText(c.hwnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, i);
        const SIZE e = dc.Extent(t, DT_SINGLELINE | DT_NOPREFIX);
        if (e.cx > field)
          return "choice \"" + U8(t) + "\" needs " + Num(e.cx) + " px, the field has " + Num(field) + " px";
      }
      return {};
    }
    case Role::List: {
      // Only plain list boxes answer the LB_ messages. List views and tree views have the same
      // role but are left alone here.
      if (c.cls != L"ListBox") return {};
      const int n = static_cast<int>(SendMessageW(c.hwnd, LB_GETCOUNT, 0, 0));
      const int item_h = static_cast<int>(SendMessageW(c.hwnd, LB_GETITEMHEIGHT, 0, 0));
      if (n > 0 && item_h < line) return "rows are lower than a line of text";
      // With a horizontal scroll bar, a row is reached by scrolling up to the scroll extent, so a
      // row fails only when it is wider than both the client area and that extent. Without
      // WS_HSCROLL the extent counts as 0.
      const int scroll = (c.style & WS_HSCROLL) ? static_cast<int>(SendMessageW(c.hwnd, LB_GETHORIZONTALEXTENT, 0, 0)) : 0;
      for (int i = 0; i < n; ++i) {
        const std::wstring t = ListText(c.hwnd, LB_GETTEXTLEN, LB_GETTEXT, i);
        const SIZE e = dc.Extent(t, DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
        if (e.cx > w && e.cx > scroll)
          return "row \"" + U8(t) + "\" needs " + Num(e.cx) + " px, the list shows " + Num(w) + " px";
      }
      return {};
    }
    case Role::IpAddress: {
      // The widest octet, "255", is measured four times and added to three dots. The fields' own
      // borders are not counted.
      const SIZE digits = dc.Extent(L"255", DT_SINGLELINE), dot = dc.Extent(L".", DT_SINGLELINE);
      const int need = 4 * digits.cx + 3 * dot.cx;
      if (need > w || h < line) return "four fields need " + Num(need) + "x" + Num(line) + " px" + size;
      return {};
    }
    default:
      return {};
  }
}

// IntersectRect treats right and bottom as outside the rectangle, so two controls that only share
// an edge do not intersect.
bool Intersect(const RECT& a, const RECT& b) {
  RECT i;
  return IntersectRect(&i, &a, &b) != 0;
}
// Edges may coincide: a control exactly as large as its window is inside.
bool Inside(const RECT& in, const RECT& out) {
  return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

bool Interactive(const Control& c) { return c.visible && c.enabled && TakesFocus(c.role); }

// Reading order: the next control is on a lower row, or on the same row further right.
bool ReadsAfter(const RECT& a, const RECT& b) {
  // The decision uses b's vertical middle against a's rows. With a from 10 to 30: b from 20 to 40
  // (middle 30) is on a lower row, so it reads after. b from 12 to 28 (middle 20) is on a's row,
  // so it reads after only if it starts further right. Anything higher reads before.
  const LONG mid = (b.top + b.bottom) / 2;
  if (mid >= a.bottom) return true;
  if (mid >= a.top) return b.left > a.left;
  return false;
}

std::string Rect(const RECT& r) {
  return Num(r.right - r.left) + "x" + Num(r.bottom - r.top) + " at " + Num(r.left) + "," + Num(r.top);
}

// Each visible picture is checked twice: it must have a note, and its image must be drawn at its
// own size, neither stretched nor cut.
void CheckPictures(const std::vector<Control>& all, const WindowCase& wc, Report& r) {
  for (const Control& c : all) {
    if (c.role != Role::Picture || !c.visible) continue;
    // The system's own windows (message boxes) carry the system's icons beside their words.
    if (wc.template_id != 0 && !zev::a11ycheck::FindPictureNote(wc.program, wc.template_id, c.id))
      r.Fail("picture " + Num(c.id) + " carries no words and is not one whose information the window says");
    RECT client{};
    GetClientRect(c.hwnd, &client);
    const DWORD type = c.style & 0x1F;
    BITMAP bm{};
    SIZE image{0, 0};
    if (type == SS_BITMAP) {
      if (HGDIOBJ b = reinterpret_cast<HGDIOBJ>(SendMessageW(c.hwnd, STM_GETIMAGE, IMAGE_BITMAP, 0)))
        if (GetObjectW(b, sizeof bm, &bm)) image = {bm.bmWidth, bm.bmHeight};
    } else if (type == SS_ICON) {
      ICONINFO ii{};
      HICON icon = reinterpret_cast<HICON>(SendMessageW(c.hwnd, STM_GETICON, 0, 0));
      if (icon && GetIconInfo(icon, &ii)) {
        if (GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm))
          image = {bm.bmWidth, ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
        // GetIconInfo hands back bitmaps of its own that the caller must delete.
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        if (ii.hbmMask) DeleteObject(ii.hbmMask);
      }
    }
    // SS_REALSIZECONTROL stretches the image to the control, so any difference in size means it is
    // scaled. Without that style, an image larger than the client area is cut.
    const bool scaled = (c.style & SS_REALSIZECONTROL) != 0 && (image.cx != client.right || image.cy != client.bottom);
    std::string what = "picture " + Num(c.id) + ": image " + Num(image.cx) + "x" + Num(image.cy) + " px in " +
                       Num(client.right) + "x" + Num(client.bottom) + " px";
    if (scaled) r.Fail(what + ", scaled (blurred) to its control");
    else if (image.cx > client.right || image.cy > client.bottom) r.Fail(what + ": cut");
    else r.Line("  " + what + ", drawn pixel for pixel");
  }
}

}  // namespace

void CheckWindow(Keyboard& kb, HWND top, const WindowCase& wc, const Options& o, Report& r) {
  const DWORD ui = kb.ui_thread();
  RECT wr{};
  GetWindowRect(top, &wr);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST), &mi);
  const UINT dpi = WindowDpi(top);
  r.Line("window \"" + U8(TextOf(top)) + "\" " + Rect(wr) + " on a screen of " +
         Num(mi.rcWork.right - mi.rcWork.left) + "x" + Num(mi.rcWork.bottom - mi.rcWork.top) + ", " +
         Num(dpi) + " dpi");
  // A window that reports another dpi than the run was set for is drawn by the system as a
  // stretched picture.
  if (dpi != o.dpi)
    r.Fail("the window is drawn for " + Num(dpi) + " dpi on a " + Num(o.dpi) +
           " dpi screen: the program is not DPI-aware and would be stretched as a picture");
  if (!Inside(wr, mi.rcWork)) r.Fail("the window (" + Rect(wr) + ") does not fit the screen");
  // This is reported apart from the fit check because a window off to the top or left hides its
  // title bar.
  if (wr.top < mi.rcWork.top || wr.left < mi.rcWork.left) r.Fail("the title bar is off the screen");

  // ---- the walk: Tab round to the start, Shift+Tab round again ----
  std::vector<HWND> forward, backward;
  // ControlOf maps the focus to the direct child of the window or of its page that holds it.
  HWND start = ControlOf(FocusWindow(ui), top);
  if (!start) {
    r.Fail("no control has the focus when the window opens");
  } else if (wc.walk) {
    // The bound stops a walk caught in a trap. With 10 controls it allows 24 presses.
    const size_t limit = Snapshot(top).size() * 2 + 4;
    HWND at = start;
    for (size_t i = 0; i < limit; ++i) {
      forward.push_back(at);
      kb.Press(VK_TAB);
      at = ControlOf(FocusWindow(ui), top);
      if (!at) {
        r.Fail("Tab moved the focus out of the window");
        break;
      }
      // Stopping back at the start leaves each control in forward once, with the start first.
      if (at == start) break;
    }
    if (at != start) {
      std::string path;
      for (HWND h : forward) path += " " + Num(GetDlgCtrlID(h)) + (IsWindowVisible(h) ? "" : "(hidden)");
      r.Fail("Tab never comes back to the first control: the focus is trapped (went" + path + ")");
    }
    at = start;
    for (size_t i = 0; i < limit; ++i) {
      backward.push_back(at);
      kb.Press(VK_TAB, true);
      at = ControlOf(FocusWindow(ui), top);
      // backward also starts with the start control, so it can be compared with forward reversed.
      if (!at || at == start) break;
    }
    if (at != start) r.Fail("Shift+Tab never comes back to the first control: the focus is trapped");
  }

  std::vector<Control> all = Snapshot(top);
  auto find = [&](HWND h) -> const Control* {
    for (const Control& c : all)
      if (c.hwnd == h) return &c;
    return nullptr;
  };
  std::set<HWND> reached(forward.begin(), forward.end());
  std::set<HWND> reached_back(backward.begin(), backward.end());
  // The sets compare which controls were visited, not the order; the order is checked next.
  if (wc.walk && start && reached != reached_back)
    r.Fail("Tab and Shift+Tab do not visit the same controls");
  if (wc.walk && forward.size() > 1) {
    // For Tab visiting s, a, b, c, Shift+Tab must visit s, c, b, a. The reverse walk up to rend()
    // - 1 gives c, b, a without s, and s is then put in front.
    std::vector<HWND> reverse(forward.rbegin(), forward.rend() - 1);
    reverse.insert(reverse.begin(), start);
    if (backward != reverse) r.Fail("Shift+Tab does not visit the controls in the reverse order of Tab");
  }
  // Round the cycle (back to the start included) the focus goes back up exactly once: from
  // the last control in reading order to the first.
  std::vector<std::string> back_up;
  // i % size turns the last step into the return to the start, so the whole cycle is judged. Steps
  // between the window and a page are not judged, since their rectangles belong to different
  // containers.
  for (size_t i = 1; forward.size() > 1 && i <= forward.size(); ++i) {
    const Control* a = find(forward[i - 1]);
    const Control* b = find(forward[i % forward.size()]);
    if (a && b && a->container == b->container && !ReadsAfter(a->rect, b->rect))
      back_up.push_back("from " + Describe(*a) + " back up to " + Describe(*b));
  }
  // One step back up is the wrap from last to first that every cycle has. Only when there is more
  // than one is every such step reported.
  if (back_up.size() > 1)
    for (const std::string& step : back_up) r.Fail("Tab goes " + step + ": not in reading order");

  // ---- the table ----
  r.Line("| tab | id | class | a screen reader says | reached | text |");
  r.Line("|---|---|---|---|---|---|");
  for (const Control& c : all) {
    // Hidden controls are left out of the table, except hidden labels, which still give a name.
    if (!c.visible && !c.hidden_label) continue;
    const auto pos = std::find(forward.begin(), forward.end(), c.hwnd);
    // The position in the Tab walk, counting from 1. It is blank when Tab never reached the
    // control.
    std::string tab = pos == forward.end() ? "" : Num(static_cast<long>(pos - forward.begin()) + 1);
    std::string says;
    const std::wstring spoken = W(zev::a11ycheck::SpokenText(U16(c.text)));
    if (c.hidden_label) says = "(hidden label \"" + U8(c.text) + "\")";
    else if (c.role == Role::Picture) says = RoleName(c.role);
    else if (!TakesFocus(c.role)) says = spoken.empty() ? RoleName(c.role) : U8(spoken) + ", " + RoleName(c.role);
    else says = (c.name.empty() ? std::string("(nothing)") : U8(c.name)) + ", " + RoleName(c.role);
    // Disabled controls are not blamed. Ids listed in by_arrows count as reached. A window that is
    // not walked reports "(not walked)" instead of a failure.
    std::string reach = "-";
    if (TakesFocus(c.role)) {
      if (!c.enabled) reach = "disabled";
      else if (pos != forward.end()) reach = "Tab";
      else if (std::find(wc.by_arrows.begin(), wc.by_arrows.end(), c.id) != wc.by_arrows.end()) reach = "arrows";
      else if (!wc.walk) reach = "(not walked)";
      else reach = "NO";
    }
    const std::string fit = FitProblem(c, dpi);
    r.Line("| " + tab + " | " + Num(c.id) + " | " + U8(c.cls) + " | " + says + " | " + reach + " | " +
           (c.hidden_label ? "hidden" : fit.empty() ? "fits" : "CUT") + " |");
    // A missing name fails only for a control that is shown.
    if (TakesFocus(c.role) && c.visible && c.name.empty())
      r.Fail(Describe(c) + ": a screen reader says only \"" + RoleName(c.role) + "\"");
    if (reach == "NO") r.Fail(Describe(c) + " cannot be reached with the keyboard");
    if (!fit.empty()) r.Fail(Describe(c) + ": " + fit);
  }

  // ---- layout ----
  for (size_t i = 0; i < all.size(); ++i) {
    // Every shown control other than a frame must lie inside the client area of its own container.
    const Control& a = all[i];
    if (!a.visible || a.role == Role::Frame) continue;
    RECT client{};
    GetClientRect(a.container, &client);
    // The two corners of the client rectangle are mapped to screen coordinates, the coordinates
    // a.rect uses.
    MapWindowPoints(a.container, nullptr, reinterpret_cast<POINT*>(&client), 2);
    if (!Inside(a.rect, client)) r.Fail(Describe(a) + " reaches out of its window (" + Rect(a.rect) + ")");
    // Starting j at i + 1 compares each pair once, and only within one container. A control wholly
    // inside a group box, or two group boxes on each other, are allowed to overlap.
    for (size_t j = i + 1; j < all.size(); ++j) {
      const Control& b = all[j];
      if (!b.visible || b.role == Role::Frame || a.container != b.container) continue;
      if (!Intersect(a.rect, b.rect)) continue;
      if (a.role == Role::GroupBox || b.role == Role::GroupBox) {
        const Control& group = a.role == Role::GroupBox ? a : b;
        const Control& other = a.role == Role::GroupBox ? b : a;
        if (other.role == Role::GroupBox || Inside(other.rect, group.rect)) continue;
        r.Fail(Describe(other) + " crosses the frame of " + Describe(group));
        continue;
      }
      r.Fail(Describe(a) + " and " + Describe(b) + " overlap");
    }
  }
  CheckPictures(all, wc, r);
  // The picture is named after the report's current section.
  Shot(top, r.section(), o);
}

void Shot(HWND top, const std::string& name, const Options& o) {
  if (o.shots.empty()) return;
  RECT wr{};
  GetWindowRect(top, &wr);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST), &mi);
  RECT shot;
  // Only the part of the window on its monitor is captured. A window wholly off the monitor gives
  // no file.
  if (!IntersectRect(&shot, &wr, &mi.rcMonitor)) return;
  const int w = shot.right - shot.left, h = shot.bottom - shot.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A positive height makes a bottom-up DIB, the row order a BMP file stores, so the bits are
  // written as they are.
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, w, h, screen, shot.left, shot.top, SRCCOPY);
  // GdiFlush makes sure the BitBlt has finished writing into the DIB bits before they are read.
  GdiFlush();
  SelectObject(mem, old);
  std::wstring file = o.shots + L"\\";
  // Every character but ASCII letters and digits becomes '-'. For example, the section "navi:
  // list" becomes "navi--list.bmp".
  for (char c : name) file.push_back((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? c : L'-');
  file += L".bmp";
  // BMP rows are padded to four bytes: a 101 px wide shot has 303 bytes per row, stored as 304.
  const DWORD stride = static_cast<DWORD>((w * 3 + 3) & ~3);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  // A 24-bit image has no colour table, so the pixels follow the two headers directly.
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + stride * static_cast<DWORD>(h);
  // CREATE_ALWAYS replaces a picture of the same name from an earlier run.
  HANDLE f = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD n;
    WriteFile(f, &fh, sizeof fh, &n, nullptr);
    WriteFile(f, &bi.bmiHeader, sizeof bi.bmiHeader, &n, nullptr);
    WriteFile(f, bits, stride * static_cast<DWORD>(h), &n, nullptr);
    CloseHandle(f);
  }
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

}  // namespace a11y
