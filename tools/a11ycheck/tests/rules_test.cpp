// The naming rules on small windows made up for each case.
#include <gtest/gtest.h>

#include <vector>

#include "rules.h"
#include "zev/platform/text.h"

namespace zev::a11ycheck {
namespace {

// Short names for the two style bits that end the label search.
constexpr uint32_t kTab = kWsTabStop, kGroup = kWsGroup;
// Labels get id -1, the id unnumbered statics have in templates. The other ids only tell the
// controls apart.
Child Label(std::u16string text, uint32_t style = 0) { return {u"Static", style, std::move(text), -1}; }
Child Hidden(std::u16string text) { return {u"Static", 0, std::move(text), -1}; }  // visibility is no matter
// Button type 0x7 makes a group box, whose role is never Text, so it can be no label.
Child Group(std::u16string text) { return {u"Button", 0x7, std::move(text), -1}; }
Child Edit(uint32_t style = kTab) { return {u"Edit", style, u"", 10}; }
Child List(uint32_t style = kTab) { return {u"ListBox", style, u"", 11}; }
// Type 0x9 is a radio button. Callers add kGroup and kTab to make it a group start that ends the
// label search.
Child Radio(std::u16string text, uint32_t style) { return {u"Button", 0x9 | style, std::move(text), 12}; }
// The class is written in capitals to show that the class match ignores case.
Child Push(std::u16string text) { return {u"BUTTON", 0x0 | kTab, std::move(text), 13}; }
// Static type 0xE is a bitmap picture. It takes no focus, so AccessibleName gives it no name even
// with a label before it.
Child Picture() { return {u"Static", 0xE, u"", 14}; }

// An empty name means the screen reader is expected to say no name at all.
struct Case {
  const char* what;
  std::vector<Child> children;  // the last one is asked about
  std::u16string name;
};

// Each case asks about its last child only. In the group-start case the search from the list
// passes "Wired" (no bits), stops at "WiFi" (group and tab stop) and never reaches "Mode".
TEST(Rules, NamesByOwnTextOrByTheLabelBefore) {
  const Case cases[] = {
      {"a button by its text, mnemonic taken out", {Push(u"&Close")}, u"Close"},
      {"a doubled ampersand stays one", {Push(u"Save && close")}, u"Save & close"},
      {"an edit field by the label before it", {Label(u"①ＳＳＩＤ"), Edit()}, u"①ＳＳＩＤ"},
      {"a hidden label names it too", {Group(u" エラー情報 "), Hidden(u"エラー情報"), List()}, u"エラー情報"},
      {"a group box is no label", {Group(u" エラー情報 "), List()}, u""},
      {"the search goes past controls that are not group starts",
       {Label(u"Port"), Edit(kTab), Edit(kTab)}, u"Port"},
      {"and stops at a group start that is a tab stop",
       {Label(u"Mode"), Radio(u"WiFi", kGroup | kTab), Radio(u"Wired", 0), List(kGroup | kTab)}, u""},
      {"a group start that is no tab stop does not stop it",
       {Label(u"Mode"), {u"Button", 0x7 | kGroup, u"frame", -1}, List()}, u"Mode"},
      {"an empty label gives no name", {Label(u""), Edit()}, u""},
      {"a label without prefix keeps its ampersand", {Label(u"A&B", kSsNoPrefix), Edit()}, u"A&B"},
      {"blanks around the text are not spoken", {Label(u"  Gateway\u3000"), Edit()}, u"Gateway"},
      {"a radio button by its text", {Label(u"ignored"), Radio(u"有線LAN", 0)}, u"有線LAN"},
      {"a combo box by its label", {Label(u"③IPアドレス取得方法"), {u"ComboBox", 0x2 | kTab, u"", 7}},
       u"③IPアドレス取得方法"},
      {"an IP address field by its label", {Label(u"④ＩＰアドレス"), {u"SysIPAddress32", kTab, u"", 8}},
       u"④ＩＰアドレス"},
      {"a picture has no name from a label", {Label(u"logo"), Picture()}, u""},
      {"nothing before: no name", {Edit()}, u""},
  };
  for (const Case& c : cases) {
    // Every case has at least one child, so size() - 1 does not wrap.
    const Name n = AccessibleName(c.children, c.children.size() - 1);
    // Both sides go through UTF-8, so a failure message shows the text itself.
    EXPECT_EQ(platform::Utf16ToUtf8(n.text), platform::Utf16ToUtf8(c.name)) << c.what;
  }
}

// Each role and its keyboard reach are checked on the same child. The progress bar's class is one
// RoleOf does not know, so it falls to Other.
TEST(Rules, RolesOfTheStandardControls) {
  // The children are built from three values, so their id stays 0.
  struct RoleCase { Child child; Role role; bool focus; };
  const RoleCase cases[] = {
      {{u"Button", 0x1, u"OK"}, Role::PushButton, true},
      {{u"Button", 0x3, u"x"}, Role::CheckBox, true},
      {{u"Button", 0x9, u"x"}, Role::RadioButton, true},
      {{u"Button", 0x7, u"x"}, Role::GroupBox, false},
      {{u"Static", 0x0, u"x"}, Role::Text, false},
      {{u"Static", 0xC, u"x"}, Role::Text, false},
      {{u"Static", 0x3, u"x"}, Role::Picture, false},
      {{u"Static", 0xE, u""}, Role::Picture, false},
      {{u"Static", 0x7, u""}, Role::Frame, false},
      {{u"edit", 0x0, u""}, Role::Edit, true},
      {{u"ComboBox", 0x2, u""}, Role::ComboBox, true},
      {{u"ListBox", 0x1, u""}, Role::List, true},
      {{u"SysIPAddress32", 0, u""}, Role::IpAddress, true},
      {{u"SysTabControl32", 0, u"Version"}, Role::Tabs, true},
      {{u"msctls_progress32", 0, u""}, Role::Other, false},
  };
  for (const RoleCase& c : cases) {
    // The style is printed so a failing case can be told apart from others of the same class.
    EXPECT_EQ(RoleOf(c.child), c.role) << platform::Utf16ToUtf8(c.child.window_class) << " " << c.child.style;
    EXPECT_EQ(TakesFocus(RoleOf(c.child)), c.focus) << platform::Utf16ToUtf8(c.child.window_class);
  }
}

}  // namespace
}  // namespace zev::a11ycheck
