// Which controls of the navigator's dialog are open at each point of its three steps. The
// rules are one table, kept as data: a row per control, a column per event, and one function
// that applies a column. The handlers name the event; they never enable or clear a control of
// the table themselves.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "zev/ui/dialog.h"

namespace zev::navi {

// The table's columns, in its order.
enum class StateEvent {
  ScanEnd,       // the tail of every scan
  WifiChosen,
  WiredChosen,
  ListFocus,     // the network list got the focus: the Wi-Fi fields open
  ListSelect,    // a network row was selected
  DhcpChosen,
  FixedChosen,
  ConnectOk,
  DisconnectOk,
  AdminOn,
  AdminOff,
};
inline constexpr size_t kStateEvents = 11;

// What a column needs beyond the table.
struct StateContext {
  bool wifi = true;      // the connection mode (Wi-Fi or wired) when it applies
  bool success = true;   // the scan that ends succeeded
  // Texts of the cells that set the caller's text (a cell without one leaves the control).
  std::map<int, std::u16string> texts;
};

// Four dotted decimal fields of 0 to 255 ("192.168.001.010") as one address, first field in
// the high byte; nothing for anything else.
std::optional<uint32_t> FullAddress(std::u16string_view dotted);
// Puts dotted text into an address control.
void SetAddressText(const ui::Control& control, std::u16string_view dotted);

// Applies the column of `event` to the dialog.
void ApplyControlStates(ui::DialogRef dialog, StateEvent event, const StateContext& context);

}  // namespace zev::navi
