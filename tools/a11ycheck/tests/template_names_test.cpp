// Every dialog template of the programs and the plug-in, in every language, read the way a
// screen reader reads the dialog made from it: each control a person can reach has a name,
// a label-named control takes it from the label just before it (never from one further
// back), and every picture is one whose information the window also gives in words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "own_resources.h"
#include "pictures.h"
#include "rules.h"
#include "zev/platform/text.h"
#include "zev/resources/res_image.h"
#include "zev/resources/strings.h"

namespace zev::a11ycheck {
namespace {

using resources::Module;

// res is the module's resource data as bytes, read through ResImage::FromStatic.
struct ModuleCase {
  const char* name;
  Program program;
  std::span<const uint8_t> res;
};

// A new list is built on each call: three language modules for each of the two programs, and the
// plug-in, whose resources come from OwnResources.
std::vector<ModuleCase> Modules() {
  using resources::BuiltinRes;
  return {{"ZEVNavi", Program::Navi, BuiltinRes(Module::Navi)},
          {"ZEVNavi_CN", Program::Navi, BuiltinRes(Module::NaviCn)},
          {"ZEVNavi_EN", Program::Navi, BuiltinRes(Module::NaviEn)},
          {"ZEVNotify", Program::Notify, BuiltinRes(Module::Notify)},
          {"ZEVNotify_CN", Program::Notify, BuiltinRes(Module::NotifyCn)},
          {"ZEVNotify_EN", Program::Notify, BuiltinRes(Module::NotifyEn)},
          {"zev80ui", Program::Plugin, oemui::OwnResources().span()}};
}

// The items keep template order, which becomes the z-order of the dialog made from the template
// and is the order the naming rules assume.
std::vector<Child> Children(const resources::DialogTemplate& t) {
  std::vector<Child> out;
  for (const resources::DialogItem& item : t.items) {
    Child c;
    // A numeric class is one of the predefined class atoms 0x80 to 0x85. Any other atom leaves the
    // class empty, which RoleOf takes as Other.
    if (auto atom = resources::ResIdNumber(item.window_class)) {
      switch (*atom) {
        case 0x80: c.window_class = u"Button"; break;
        case 0x81: c.window_class = u"Edit"; break;
        case 0x82: c.window_class = u"Static"; break;
        case 0x83: c.window_class = u"ListBox"; break;
        case 0x84: c.window_class = u"ScrollBar"; break;
        case 0x85: c.window_class = u"ComboBox"; break;
        default: break;
      }
    } else {
      c.window_class = resources::ResIdText(item.window_class);
    }
    c.style = item.style;
    c.text = resources::ResIdText(item.title);
    // Unnumbered controls carry 0xFFFF in a template. They become -1, the id the picture notes use
    // for an unnumbered icon.
    c.id = item.id == 0xFFFF ? -1 : item.id;
    out.push_back(c);
  }
  return out;
}

std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// The loaded image together with the numeric ids of its dialog resources.
struct Loaded {
  std::shared_ptr<const resources::ResImage> image;
  std::vector<uint16_t> dialogs;
};

// A null image leaves the dialog list empty. Dialogs with a text name rather than a number are not
// collected.
Loaded Load(const ModuleCase& m) {
  Loaded l;
  l.image = resources::ResImage::FromStatic(m.res);
  if (!l.image) return l;
  for (const resources::ResEntry& e : l.image->entries()) {
    const auto type = resources::ResIdNumber(e.type);
    const auto id = resources::ResIdNumber(e.name);
    if (type && *type == resources::kTypeDialog && id) l.dialogs.push_back(*id);
  }
  return l;
}

// For every control a person can reach, the name must not be empty. A label-named control must
// also take it from the child just before it. Example: for Label, Edit, Edit, the second edit
// finds its label at 0 rather than 1 and fails as borrowing.
TEST(TemplateNames, EveryReachableControlIsNamedByTheLabelJustBeforeIt) {
  for (const ModuleCase& m : Modules()) {
    const Loaded l = Load(m);
    ASSERT_TRUE(l.image) << m.name;
    ASSERT_FALSE(l.dialogs.empty()) << m.name;
    for (uint16_t d : l.dialogs) {
      const auto t = l.image->Dialog(d);
      ASSERT_TRUE(t) << m.name << " dialog " << d;
      const std::vector<Child> children = Children(*t);
      for (size_t i = 0; i < children.size(); ++i) {
        const Role role = RoleOf(children[i]);
        if (!TakesFocus(role)) continue;
        const Name name = AccessibleName(children, i);
        EXPECT_FALSE(name.text.empty())
            << m.name << " dialog " << d << ": control " << children[i].id << " (" << RoleName(role)
            << ") has no name";
        // Own-text roles come back with label_index -1, so only label-named controls are compared.
        // An empty name is already reported above and is not reported twice.
        if (!NamedByOwnText(role) && !name.text.empty())
          EXPECT_EQ(name.label_index, static_cast<int>(i) - 1)
              << m.name << " dialog " << d << ": control " << children[i].id << " borrows the label \""
              << U8(name.text) << "\" of an earlier control";
      }
    }
  }
}

// A picture passes only when pictures.h has a note for the same program, template id and control
// id. Unnumbered icons come in here as -1.
TEST(TemplateNames, EveryPictureSaysItsInformationInWordsElsewhere) {
  for (const ModuleCase& m : Modules()) {
    const Loaded l = Load(m);
    ASSERT_TRUE(l.image) << m.name;
    for (uint16_t d : l.dialogs) {
      const auto t = l.image->Dialog(d);
      ASSERT_TRUE(t);
      for (const Child& c : Children(*t)) {
        if (RoleOf(c) != Role::Picture) continue;
        EXPECT_NE(FindPictureNote(m.program, d, c.id), nullptr)
            << m.name << " dialog " << d << ": picture " << c.id << " has no words anywhere";
      }
    }
  }
}

// The controls that had no name, in each language.
struct Expected {
  // Matched against ModuleCase::name.
  const char* module;
  uint16_t dialog;
  int control;
  std::u16string name;
};

// Each expectation finds its module by name and its control by id, then compares the whole spoken
// name.
TEST(TemplateNames, TheListsAreNamedInTheirLanguage) {
  const Expected cases[] = {
      {"ZEVNavi", 102, 1002, u"ネットワーク名(SSID)の一覧"},
      {"ZEVNavi_CN", 102, 1002, u"网络名称(SSID)列表"},
      {"ZEVNavi_EN", 102, 1002, u"Network names (SSID)"},
      {"ZEVNotify", 102, 1002, u"エラー情報"},
      {"ZEVNotify", 102, 1003, u"リビジョン情報"},
      {"ZEVNotify_CN", 102, 1002, u"错误信息"},
      {"ZEVNotify_CN", 102, 1003, u"版本信息"},
      {"ZEVNotify_EN", 102, 1002, u"Errors"},
      {"ZEVNotify_EN", 102, 1003, u"Revision information"},
      // The page's labels are set in the user's language when it opens; these stand before.
      {"zev80ui", 105, 1013, u"Errors"},
      {"zev80ui", 105, 1014, u"Revision"},
  };
  const std::vector<ModuleCase> modules = Modules();
  for (const Expected& e : cases) {
    const ModuleCase* m = nullptr;
    for (const ModuleCase& c : modules)
      if (std::string(c.name) == e.module) m = &c;
    ASSERT_NE(m, nullptr) << e.module;
    const Loaded l = Load(*m);
    const auto t = l.image->Dialog(e.dialog);
    ASSERT_TRUE(t) << e.module;
    const std::vector<Child> children = Children(*t);
    bool found = false;
    for (size_t i = 0; i < children.size(); ++i) {
      // Every child with the id is checked, and found records that there was at least one.
      if (children[i].id != e.control) continue;
      found = true;
      EXPECT_EQ(U8(AccessibleName(children, i).text), U8(e.name)) << e.module << " control " << e.control;
    }
    EXPECT_TRUE(found) << e.module << " control " << e.control;
  }
}

// Every menu resource with a numeric id is walked depth first through an explicit stack.
TEST(TemplateNames, EveryMenuItemHasWords) {
  for (const ModuleCase& m : Modules()) {
    const Loaded l = Load(m);
    for (const resources::ResEntry& e : l.image->entries()) {
      const auto type = resources::ResIdNumber(e.type);
      const auto id = resources::ResIdNumber(e.name);
      if (!type || *type != resources::kTypeMenu || !id) continue;
      const auto menu = l.image->Menu(*id);
      ASSERT_TRUE(menu) << m.name << " menu " << *id;
      std::vector<const resources::MenuItem*> todo;
      for (const auto& item : menu->items) todo.push_back(&item);
      while (!todo.empty()) {
        const resources::MenuItem* item = todo.back();
        todo.pop_back();
        // Children are pushed before the separator test, so items under any parent are visited.
        for (const auto& child : item->children) todo.push_back(&child);
        if (item->separator) continue;
        // The item text goes through SpokenText with prefixes on, so a text of only '&' marks or
        // blanks counts as empty.
        EXPECT_FALSE(SpokenText(item->text).empty()) << m.name << " menu " << *id << " item " << item->id;
      }
    }
  }
}

}  // namespace
}  // namespace zev::a11ycheck
