// What a Windows screen reader says about a standard control, by the system's default rules,
// worked out from a dialog's children in z-order (which is the tab order):
//   - a push button, check box or radio button is named by its own text;
//   - an edit field, combo box, list box, IP address field (and the like) by the static text
//     that comes before it: the search goes back through the earlier siblings, takes the
//     first static text it meets and gives up at a control that is both a group start and a
//     tab stop. A hidden static text counts; a group box does not.
// Wine's accessibility layer names a control by its window text only, so the checks apply
// these rules to the window tree (or the template) themselves.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zev::a11ycheck {

enum class Role {
  PushButton,
  CheckBox,
  RadioButton,
  GroupBox,
  Text,      // static text: a label or a line to read
  Picture,   // bitmap, icon or metafile static
  Frame,     // rectangles, frames, etched lines: nothing to read
  Edit,
  ComboBox,
  List,
  IpAddress,
  Tabs,      // a tab control: named by its selected tab
  Other,
};

// One child window of a dialog as the rules see it.
struct Child {
  std::u16string window_class;
  uint32_t style = 0;
  std::u16string text;  // the window text (for a tab control: the selected tab's text)
  int id = 0;
};

inline constexpr uint32_t kWsTabStop = 0x00010000;
inline constexpr uint32_t kWsGroup = 0x00020000;
inline constexpr uint32_t kWsDisabled = 0x08000000;
inline constexpr uint32_t kWsVisible = 0x10000000;
inline constexpr uint32_t kSsNoPrefix = 0x80;

Role RoleOf(const Child& child);
// The role as a screen reader announces it ("button", "list", ...).
const char* RoleName(Role role);
// Roles a person reaches with the keyboard (when the control is visible and enabled).
bool TakesFocus(Role role);
// Roles named by their own text; the others that take the focus are named by a label.
bool NamedByOwnText(Role role);

// The text as a screen reader speaks it: mnemonic marks taken out ("&&" stays one "&"),
// surrounding blanks dropped.
std::u16string SpokenText(std::u16string_view text, bool has_prefix = true);

struct Name {
  std::u16string text;     // empty: the screen reader has no name
  int label_index = -1;    // the static text it came from, for label-named roles
};
// The name of children[index] by the rules above.
Name AccessibleName(std::span<const Child> children, size_t index);

}  // namespace zev::a11ycheck
