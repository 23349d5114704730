// A menu loaded from the resource module, destroyed with its object.
#pragma once
#include <cstdint>

#include "zev/ui/application.h"

namespace zev::ui {

class Menu {
 public:
  Menu(Application& app, uint16_t id) : b_(app.backend()), menu_(b_.LoadMenu(app.resource_module(), id)) {}
  ~Menu() {
    if (menu_) b_.DestroyMenu(menu_);
  }
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  bool loaded() const { return menu_ != 0; }
  Hmenu handle() const { return menu_; }
  // A popup of the menu bar (the menu keeps owning it).
  Hmenu SubMenu(int position) const { return menu_ ? b_.GetSubMenu(menu_, position) : 0; }

 private:
  Backend& b_;
  Hmenu menu_;
};

}  // namespace zev::ui
