// Dialog and menu templates as the resource compiler stores them (both the classic and the
// extended forms), read back into plain structures. The headless window framework builds
// its dialogs and menus from these, so tests see exactly the ids, texts and style bits that
// Windows shows. Every length is checked; a damaged template is refused whole.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zev/resources/res_file.h"

namespace zev::resources {

inline constexpr uint16_t kTypeBitmap = 2;      // RT_BITMAP
inline constexpr uint16_t kTypeIcon = 3;        // RT_ICON
inline constexpr uint16_t kTypeMenu = 4;        // RT_MENU
inline constexpr uint16_t kTypeDialog = 5;      // RT_DIALOG
inline constexpr uint16_t kTypeGroupIcon = 14;  // RT_GROUP_ICON
inline constexpr uint16_t kTypeManifest = 24;   // RT_MANIFEST

// The predefined control classes a template names by atom.
enum class ControlAtom : uint16_t {
  Button = 0x80,
  Edit = 0x81,
  Static = 0x82,
  ListBox = 0x83,
  ScrollBar = 0x84,
  ComboBox = 0x85,
};

struct DialogItem {
  uint32_t help_id = 0;
  uint32_t ex_style = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  int32_t id = 0;  // -1 for the usual "no id" of labels and frames
  ResId window_class;  // an atom (ControlAtom) or a class name
  ResId title;         // a text, or a resource number (the image of a picture control)
  std::vector<uint8_t> creation_data;
};

struct DialogTemplate {
  bool extended = false;
  uint32_t help_id = 0;
  uint32_t ex_style = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  ResId menu;          // empty text: none
  ResId window_class;  // empty text: the dialog class
  std::u16string title;
  bool has_font = false;  // DS_SETFONT or DS_SHELLFONT
  uint16_t point_size = 0;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 0;
  std::u16string typeface;
  std::vector<DialogItem> items;

  const DialogItem* Item(int32_t id) const;
};

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const uint8_t> data,
                                                  std::string* error = nullptr);

struct MenuItem {
  uint32_t id = 0;
  std::u16string text;
  uint32_t type = 0;   // extended menus: MFT_* bits; classic menus: the option bits
  uint32_t state = 0;  // extended menus: MFS_* bits
  bool popup = false;
  bool separator = false;
  bool grayed = false;
  bool checked = false;
  std::vector<MenuItem> children;
};

struct MenuTemplate {
  bool extended = false;
  std::vector<MenuItem> items;
};

std::optional<MenuTemplate> ParseMenuTemplate(std::span<const uint8_t> data,
                                              std::string* error = nullptr);

// The text of a class or title field; empty for a number.
std::u16string ResIdText(const ResId& id);
// The number of a class or title field; nullopt for a text.
std::optional<uint16_t> ResIdNumber(const ResId& id);

}  // namespace zev::resources
