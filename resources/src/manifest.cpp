/*
 * Checks one module's resources against a list of what a program loads by number, and builds those
 * lists for three programs. CheckResources walks the list once and asks the ResImage for each
 * entry by its kind. For dialogs and menus it also looks up every required child id, and it
 * collects one line per problem rather than stopping at the first. The Notify and Navi lists take
 * their numbers from the id headers, while the setup list spells its numbers out. Both headers
 * define IDR_MAINFRAME and IDS_DLL_LOAD_FAILED, which the preprocessor accepts only while the two
 * values stay equal.
 */
#include "zev/resources/manifest.h"

#include <algorithm>

#include "zev/resources/navi_ids.h"
#include "zev/resources/notify_ids.h"

namespace zev::resources {
namespace {

using Kind = RequiredResource::Kind;

// Gives the word that begins every problem line.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::String: return "string";
    case Kind::Dialog: return "dialog";
    case Kind::Menu: return "menu";
    case Kind::Icon: return "icon";
    case Kind::Bitmap: return "bitmap";
  }
  return "?";
}

// Flattens a menu tree into the ids of its command items. Popups contribute only their children,
// at any depth, and separators contribute nothing, so a required id matches whether it sits at the
// top level or inside a submenu.
void CollectItems(const std::vector<MenuItem>& items, std::vector<int32_t>& out) {
  for (const MenuItem& m : items) {
    if (m.popup) CollectItems(m.children, out);
    else if (!m.separator) out.push_back(static_cast<int32_t>(m.id));
  }
}

}  // namespace

std::vector<std::string> CheckResources(const ResImage& image,
                                        const std::vector<RequiredResource>& required) {
  std::vector<std::string> problems;
  for (const RequiredResource& r : required) {
    // For example, a Menu entry with id 131 gives "menu 131".
    const std::string what = std::string(KindName(r.kind)) + " " + std::to_string(r.id);
    std::string error;
    switch (r.kind) {
      case Kind::String:
        // Load returns nullopt for an empty text as well, so a string that is present but empty is
        // reported as missing.
        if (!image.LoadString(r.id)) problems.push_back(what + " is missing");
        break;
      case Kind::Icon:
        if (!image.HasIcon(r.id)) problems.push_back(what + " is missing or incomplete");
        break;
      case Kind::Bitmap:
        if (!image.Bitmap(r.id)) problems.push_back(what + " is missing");
        break;
      case Kind::Dialog: {
        // When the template is absent or damaged, the line carries whatever reason Dialog wrote
        // into error.
        const auto t = image.Dialog(r.id, &error);
        if (!t) {
          problems.push_back(what + ": " + error);
          break;
        }
        for (int32_t c : r.children)
          if (!t->Item(c)) problems.push_back(what + " has no control " + std::to_string(c));
        break;
      }
      case Kind::Menu: {
        const auto m = image.Menu(r.id, &error);
        if (!m) {
          problems.push_back(what + ": " + error);
          break;
        }
        std::vector<int32_t> items;
        CollectItems(m->items, items);
        // This is a linear search per required id; an id that appears twice in the menu still
        // counts once.
        for (int32_t c : r.children)
          if (std::find(items.begin(), items.end(), c) == items.end())
            problems.push_back(what + " has no item " + std::to_string(c));
        break;
      }
    }
  }
  return problems;
}

// The error loop covers 40 bits, from byte 0 to byte 4 and bit 0 to bit 7. For example, e = 13
// gives 200 + 10 * 1 + 5 = 215, and e = 39 gives 247, the highest id.
std::vector<RequiredResource> NotifyRequiredResources() {
  std::vector<RequiredResource> r = {
      {Kind::Dialog, IDD_ABOUTBOX, {1}},
      {Kind::Dialog, IDD_STATUS, {IDC_ERROR_LIST, IDC_REVISION_LIST, IDC_ERROR_CONFIRM, IDC_STATUS_MARK, 1}},
      {Kind::Menu, IDR_TRAY_RIGHT, {ID_SHOW_STATUS, ID_APP_ABOUT, ID_APP_EXIT}},
      {Kind::Menu, IDR_TRAY_LEFT, {ID_APP_EXIT}},
      {Kind::Icon, IDR_MAINFRAME},
      {Kind::String, IDS_APP_TITLE},
      // Carried for the program although it loads none of them.
      {Kind::String, IDS_ABOUTBOX},
      {Kind::String, IDS_ERROR_DETECTED},
      {Kind::String, IDS_BUILD_DATE},
      {Kind::String, IDS_DLL_LOAD_FAILED},
      {Kind::String, ID_SHOW_STATUS},
      {Kind::String, ID_RECHECK_ERRORS},
      {Kind::String, ID_APP_ABOUT},
      {Kind::String, ID_APP_EXIT},
      {Kind::Bitmap, IDB_PAPER_PATH},
      {Kind::Bitmap, IDB_PAPER_LOAD},
      {Kind::Bitmap, IDB_PAPER_STACK},
      {Kind::Bitmap, IDB_TOP_COVER},
      {Kind::Bitmap, IDB_OUTPUT_TRAY},
  };
  // The message of every error bit: 200 + 10 * byte + bit; "-" counts as present.
  for (int e = 0; e < 40; ++e)
    r.push_back({Kind::String, static_cast<uint16_t>(IDS_ERROR_FIRST + 10 * (e / 8) + e % 8)});
  // Takes IDS_LABEL_MODEL through IDS_LABEL_WIRED_MAC as a range, so it depends on the eight label
  // numbers 300..307 staying consecutive.
  for (uint16_t id = IDS_LABEL_MODEL; id <= IDS_LABEL_WIRED_MAC; ++id) r.push_back({Kind::String, id});
  return r;
}

// No id header serves this module, so every number is written out here. Ids 1 and 2 are IDOK and
// IDCANCEL.
std::vector<RequiredResource> SetupCnRequiredResources() {
  std::vector<RequiredResource> r = {
      {Kind::Dialog, 100, {1}},
      {Kind::Dialog, 102, {1030, 1007, 1, 1006, 1034, 1009, 1005, 1000, 1010}},
      {Kind::Dialog, 129, {1, 2, 1004, 1011, 1012, 1013, 1014, 1000, 1001, 1002, 1015}},
      {Kind::Dialog, 131, {1000, 1018, 1026, 1021, 1019, 1027, 1023, 1020, 1028, 1024, 1022, 1029, 1025}},
      {Kind::Dialog, 132, {1, 2, 1032}},
      {Kind::Dialog, 133, {1, 2, 1027}},
      {Kind::Icon, 128},
      {Kind::Bitmap, 133},
  };
  // Covers 101 through 131 inclusive, which is 31 strings.
  for (uint16_t id = 101; id <= 131; ++id) r.push_back({Kind::String, id});
  return r;
}

std::vector<RequiredResource> NaviRequiredResources() {
  std::vector<RequiredResource> r = {
      {Kind::Dialog,
       IDD_RURORUVIRO_DIALOG,
       {IDC_CLOSE, IDC_RADIO_WIFI, IDC_RADIO_WIRED, IDC_NETWORK_LIST, IDC_RESCAN, IDC_SSID,
        IDC_SECURITY_KEY, IDC_ADDRESS_MODE, IDC_IP_ADDRESS, IDC_GATEWAY, IDC_DNS, IDC_NETMASK,
        IDC_CONNECT, IDC_DISCONNECT, IDC_ADD_PRINTER, IDC_PORT_NAME, IDC_LABEL_SSID, IDC_LABEL_KEY,
        IDC_LABEL_PORT_NAME, IDC_LABEL_IP_ADDRESS, IDC_LABEL_GATEWAY, IDC_LABEL_NETMASK,
        IDC_LABEL_DNS, IDC_LABEL_ADDRESS_MODE, IDC_WORDMARK, IDC_ADMIN_MODE, IDC_NOTE}},
      {Kind::Icon, IDR_MAINFRAME},
      {Kind::Bitmap, IDB_WORDMARK},
      {Kind::String, IDS_USE_DHCP},
      {Kind::String, IDS_FIXED_ADDRESS},
      {Kind::String, IDS_DLL_LOAD_FAILED},
  };
  // The messages are listed one by one because their numbers have gaps; for example, 103 and 109
  // are not used.
  for (uint16_t id : {IDS_WIFI_CONNECTED, IDS_WIFI_FAILED, IDS_WIRED_FAILED, IDS_WIRED_CONNECTED,
                      IDS_PRINTER_ADDED, IDS_PRINTER_ADD_FAILED, IDS_PORT_ADD_FAILED, IDS_ENTER_KEY,
                      IDS_ENTER_SSID, IDS_SCAN_FAILED, IDS_INSTALL_PRINTER, IDS_ENTER_PORT_NAME,
                      IDS_ENTER_IP_ADDRESS, IDS_NO_COMMA, IDS_SETTINGS_TOO_LONG, IDS_CHOOSE_NETWORK,
                      IDS_CANNOT_SEND_TEXT})
    r.push_back({Kind::String, id});
  return r;
}

}  // namespace zev::resources
