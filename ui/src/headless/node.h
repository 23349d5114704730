// The headless backend's window record and the few helpers its files share. Each file of this
// folder holds one part of the backend (ui/README.md lists them).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zev/ui/controls.h"
#include "zev/ui/headless.h"

namespace zev::ui {

struct HeadlessBackend::Node {
  enum class Kind { TopLevel, Dialog, Control } kind = Kind::TopLevel;
  Hwnd hwnd = 0;
  Hwnd parent = 0;
  std::u16string cls;  // controls: the class the template names
  int id = 0;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  std::u16string text;
  MessageHandler* handler = nullptr;
  bool destroying = false;
  // Dialogs.
  uint16_t template_id = 0;
  Hmodule module = 0;
  int default_id = 0;
  std::vector<Hwnd> children;  // template order, which is the tab order
  // Controls.
  std::vector<std::u16string> items;
  int selection = -1;
  int check = 0;
  std::array<int, 4> ip{-1, -1, -1, -1};  // -1: a blank field
  intptr_t image = 0;
  // Top-level windows and dialogs.
  bool iconic = false;
  Point client;

  bool Is(std::u16string_view name) const {
    if (cls.size() != name.size()) return false;
    for (size_t i = 0; i < cls.size(); ++i) {
      auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
      if (lower(cls[i]) != lower(name[i])) return false;
    }
    return true;
  }
  uint32_t button_kind() const { return style & bs::TypeMask; }
  bool IsPushButton() const {
    return Is(kClassButton) && (button_kind() == bs::PushButton || button_kind() == bs::DefPushButton);
  }
};

namespace headless {

// The class a dialog template names for a control, as text.
std::u16string ClassName(const resources::ResId& cls);

inline const char16_t* TextArg(intptr_t lparam) { return reinterpret_cast<const char16_t*>(lparam); }

// Copies a text into a caller's buffer of `capacity` characters, as WM_GETTEXT does.
intptr_t CopyOut(const std::u16string& text, size_t capacity, intptr_t lparam);

// An address control's four fields as dotted text (a blank field stays empty), and back.
std::u16string FormatAddress(const std::array<int, 4>& f);
std::array<int, 4> ParseAddress(std::u16string_view text);

std::string U8(std::u16string_view s);

}  // namespace headless

}  // namespace zev::ui
