/*
 * Works out what a screen reader says about one child of a dialog, from the child's window class,
 * its style bits and the children before it. RoleOf sorts a child into a role. TakesFocus and
 * NamedByOwnText split the roles into those a person reaches and those that speak their own text.
 * AccessibleName uses all three to take either the child's own text or the nearest earlier static
 * text, and SpokenText turns that text into the words spoken. The span must hold the siblings in
 * z-order, because the label search walks back through it by index. Nothing is kept between calls.
 */
#include "rules.h"

#include <algorithm>

namespace zev::a11ycheck {
namespace {

// Only A to Z are folded (plus 32), so "BUTTON" and "edit" match, while any other character, wide
// letters included, must match exactly. Strings of different length never match.
bool SameClass(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The ideographic space U+3000 counts as blank, so full-width padding around a Japanese label is
// dropped like an ordinary space.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000'; }

}  // namespace

Role RoleOf(const Child& c) {
  const std::u16string_view cls = c.window_class;
  if (SameClass(cls, u"Button")) {
    // The button type is the low four bits of the style. For example, 0x9 | kWsTabStop gives 0x9,
    // a radio button. Of the sixteen types, only 0xA reaches the default and becomes Other.
    switch (c.style & 0xF) {
      case 0x0: case 0x1: case 0x8: case 0xB: case 0xC: case 0xD: case 0xE: case 0xF:
        return Role::PushButton;  // push, default, user, owner-drawn, split, command link
      case 0x2: case 0x3: case 0x5: case 0x6: return Role::CheckBox;
      case 0x4: case 0x9: return Role::RadioButton;
      case 0x7: return Role::GroupBox;
      default: return Role::Other;
    }
  }
  if (SameClass(cls, u"Static")) {
    // The static type is the low five bits. Icon (0x3), bitmap (0xE) and enhanced metafile (0xF)
    // are pictures. Every type not listed, such as 0x7 or anything from 0x10 up, is taken as a
    // frame with nothing to read.
    switch (c.style & 0x1F) {
      case 0x0: case 0x1: case 0x2: case 0xB: case 0xC: return Role::Text;
      case 0x3: case 0xE: case 0xF: return Role::Picture;
      default: return Role::Frame;
    }
  }
  if (SameClass(cls, u"Edit") || SameClass(cls, u"RichEdit20W") || SameClass(cls, u"RICHEDIT50W"))
    return Role::Edit;
  if (SameClass(cls, u"ComboBox") || SameClass(cls, u"ComboBoxEx32")) return Role::ComboBox;
  if (SameClass(cls, u"ListBox") || SameClass(cls, u"SysListView32") || SameClass(cls, u"SysTreeView32"))
    return Role::List;
  if (SameClass(cls, u"SysIPAddress32")) return Role::IpAddress;
  if (SameClass(cls, u"SysTabControl32")) return Role::Tabs;
  return Role::Other;
}

// The switch has no default, so the last return covers a value outside the enum.
const char* RoleName(Role role) {
  switch (role) {
    case Role::PushButton: return "button";
    case Role::CheckBox: return "check box";
    case Role::RadioButton: return "radio button";
    case Role::GroupBox: return "grouping";
    case Role::Text: return "text";
    case Role::Picture: return "graphic";
    case Role::Frame: return "frame";
    case Role::Edit: return "edit";
    case Role::ComboBox: return "combo box";
    case Role::List: return "list";
    case Role::IpAddress: return "IP address";
    case Role::Tabs: return "tab";
    case Role::Other: return "window";
  }
  return "window";
}

// Group boxes, static text, pictures, frames and Other are never reached with the keyboard.
// Whether a control is visible and enabled is left to the caller.
bool TakesFocus(Role role) {
  switch (role) {
    case Role::PushButton: case Role::CheckBox: case Role::RadioButton: case Role::Edit:
    case Role::ComboBox: case Role::List: case Role::IpAddress: case Role::Tabs:
      return true;
    default:
      return false;
  }
}

// Static text and group boxes are included although they take no focus, so AccessibleName gives
// them their own text as well.
bool NamedByOwnText(Role role) {
  return role == Role::PushButton || role == Role::CheckBox || role == Role::RadioButton ||
         role == Role::GroupBox || role == Role::Text || role == Role::Tabs;
}

// Traces: "&Close" skips the '&' and keeps 'C', giving "Close". In "Save && close", the first '&'
// pushes one '&' and moves onto the second, which is not pushed again, giving "Save & close". A
// lone '&' at the end moves i past the end and is dropped.
std::u16string SpokenText(std::u16string_view text, bool has_prefix) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (has_prefix && text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') out.push_back(u'&');
      ++i;
      if (i < text.size() && text[i] != u'&') out.push_back(text[i]);
      continue;
    }
    out.push_back(text[i]);
  }
  // When the text is all blank, first reaches the end and last reaches the start, so first < last
  // fails and an empty string comes back.
  const auto first = std::find_if_not(out.begin(), out.end(), IsBlank);
  const auto last = std::find_if_not(out.rbegin(), out.rend(), IsBlank).base();
  return first < last ? std::u16string(first, last) : std::u16string();
}

Name AccessibleName(std::span<const Child> children, size_t index) {
  // An index out of range gives an empty name with label_index -1.
  if (index >= children.size()) return {};
  const Child& c = children[index];
  const Role role = RoleOf(c);
  if (NamedByOwnText(role)) {
    // Only a static text can turn prefix processing off, with SS_NOPREFIX (0x80). Buttons and tabs
    // always lose their '&' marks.
    const bool prefix = role != Role::Text || !(c.style & kSsNoPrefix);
    return {SpokenText(c.text, prefix), -1};
  }
  if (!TakesFocus(role)) return {};  // a picture or frame has no name of its own here
  // Writing j-- > 0 walks j from index - 1 down to 0 without unsigned wrap. At index 0 the loop
  // never runs and the name stays empty. The first static text met wins whatever its visibility,
  // and a group box is passed over because its role is not Text.
  for (size_t j = index; j-- > 0;) {
    const Child& before = children[j];
    if (RoleOf(before) == Role::Text)
      return {SpokenText(before.text, !(before.style & kSsNoPrefix)), static_cast<int>(j)};
    // The stop comes after the label test and needs both bits. Example: for Label "Mode",
    // Radio(group|tab), Radio(0), List, the search from List passes the plain radio and stops at
    // the first one, so the list has no name.
    if ((before.style & (kWsGroup | kWsTabStop)) == (kWsGroup | kWsTabStop)) break;
  }
  return {};
}

}  // namespace zev::a11ycheck
