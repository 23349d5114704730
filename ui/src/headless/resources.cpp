// Resource libraries, strings, icons, and menus with their popups as the person sees and
// chooses them.
#include "node.h"

namespace zev::ui {

namespace {

// Copies the resource menu tree into the shape a test inspects. It recurses into each item's
// children, so a popup comes with its whole subtree.
std::vector<ShownMenuItem> Shown(const std::vector<resources::MenuItem>& items) {
  std::vector<ShownMenuItem> out;
  for (const resources::MenuItem& m : items)
    out.push_back({m.id, m.text, m.separator, m.grayed, m.checked, Shown(m.children)});
  return out;
}

// An id is choosable only if some leaf with that id is neither a separator nor grayed. Popup items
// are only searched into, so a popup's own id never matches.
bool Choosable(const std::vector<resources::MenuItem>& items, uint32_t id) {
  for (const resources::MenuItem& m : items) {
    if (m.popup ? Choosable(m.children, id) : (!m.separator && !m.grayed && m.id == id)) return true;
  }
  return false;
}

}  // namespace

// The path is recorded before anything else, so a test sees every request. With no loader set, or
// when the loader returns nothing, the result is 0.
Hmodule HeadlessBackend::LoadLibrary(std::u16string_view path) {
  library_requests.emplace_back(path);
  if (!library_loader) return 0;
  auto module = library_loader(path);
  return module ? AddModule(std::move(module)) : 0;
}

std::optional<std::u16string> HeadlessBackend::LoadString(Hmodule module, uint32_t id, size_t capacity) {
  const resources::ResImage* m = Module(module);
  return m ? m->LoadString(id, capacity) : std::nullopt;
}

// Returns 0 when the module or the icon resource is missing. Repeated loads of the same (module,
// id) find the existing handle by a linear scan and return it. A new handle comes from
// next_object_, the counter also used for menus and paint DCs.
Hicon HeadlessBackend::LoadIcon(Hmodule module, uint16_t id) {
  const resources::ResImage* m = Module(module);
  if (!m || !m->HasIcon(id)) return 0;
  for (const auto& [h, key] : icons_)
    if (key.first == module && key.second == id) return h;  // shared, as LoadIcon's are
  const Hicon h = next_object_++;
  icons_[h] = {module, id};
  return h;
}

Hmenu HeadlessBackend::LoadMenu(Hmodule module, uint16_t id) {
  const resources::ResImage* m = Module(module);
  std::string error;
  auto t = m ? m->Menu(id, &error) : std::nullopt;
  if (!t) {
    // When the module itself is missing, error stays empty and the complaint ends after the colon.
    complaints.push_back("menu " + std::to_string(id) + " cannot be loaded: " + error);
    return 0;
  }
  const Hmenu h = next_object_++;
  menus_[h] = {std::move(t->items), {}, 0};
  // Each popup slot starts at 0; GetSubMenu fills it on first use.
  menus_[h].popups.resize(menus_[h].items.size(), 0);
  return h;
}

// Returns 0 for an unknown menu, a position out of range, or an item that is not a popup. The
// first call copies the item's children into a new menu object whose third field is this menu, and
// caches its handle in popups, so later calls return the same handle.
Hmenu HeadlessBackend::GetSubMenu(Hmenu menu, int position) {
  auto it = menus_.find(menu);
  if (it == menus_.end() || position < 0 || static_cast<size_t>(position) >= it->second.items.size())
    return 0;
  const auto pos = static_cast<size_t>(position);
  if (!it->second.items[pos].popup) return 0;
  if (it->second.popups[pos] == 0) {
    const Hmenu h = next_object_++;
    MenuObject sub{it->second.items[pos].children, {}, menu};
    sub.popups.resize(sub.items.size(), 0);
    menus_[menu].popups[pos] = h;
    menus_[h] = std::move(sub);
  }
  return menus_[menu].popups[pos];
}

void HeadlessBackend::DestroyMenuTree(Hmenu menu) {
  auto it = menus_.find(menu);
  if (it == menus_.end()) return;
  // The popup handles are copied before the erase, because erasing the entry destroys its vector.
  // The recursion then removes each cached submenu, so a whole tree goes with its root.
  const std::vector<Hmenu> popups = it->second.popups;
  menus_.erase(it);
  for (Hmenu p : popups)
    if (p) DestroyMenuTree(p);
}

bool HeadlessBackend::DestroyMenu(Hmenu menu) {
  if (!menus_.count(menu)) return false;
  DestroyMenuTree(menu);
  return true;
}

// The front of menu_choices is taken as the person's pick; with none queued, or 0, the menu counts
// as dismissed. An unchoosable id becomes a complaint and leaves chosen at 0. With ReturnCmd the
// id is returned; otherwise a Command carrying the id in its low word is posted to the owner and 1
// is returned. Example: choices {40001} without ReturnCmd posts wparam 40001 and returns 1.
intptr_t HeadlessBackend::TrackPopupMenu(Hmenu menu, uint32_t flags, int x, int y, Hwnd owner) {
  const auto it = menus_.find(menu);
  if (it == menus_.end() || !Find(owner)) {
    complaints.push_back("a popup menu was tracked without a menu or an owner window");
    return 0;
  }
  ShownMenu shown{owner, {x, y}, flags, Shown(it->second.items), 0};
  if (!menu_choices.empty()) {
    const uint32_t choice = menu_choices.front();
    menu_choices.pop_front();
    if (choice != 0 && !Choosable(it->second.items, choice))
      complaints.push_back("menu item " + std::to_string(choice) + " cannot be chosen");
    else
      shown.chosen = choice;
  }
  menus.push_back(shown);
  if (flags & tpm::ReturnCmd) return shown.chosen;
  if (shown.chosen) PostMessage(owner, wm::Command, MakeWParam(static_cast<uint16_t>(shown.chosen), 0), 0);
  return 1;
}

}  // namespace zev::ui
