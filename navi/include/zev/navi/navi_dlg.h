// ZEVNavi's one window: the modal dialog that leads the user through choosing the printer's
// network interface, sending it the settings, and registering the printer.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "zev/comm/dispatch.h"
#include "zev/comm/network_setup.h"
#include "zev/navi/control_states.h"
#include "zev/navi/registration.h"
#include "zev/platform/language.h"
#include "zev/platform/script_host.h"
#include "zev/platform/system.h"
#include "zev/ui/dialog.h"

namespace zev::navi {

// The services the navigator uses; the program holds one of each.
struct NaviPlatform {
  comm::NaviComm& comm;
  platform::System& system;
  platform::LanguageSource& language;
  platform::ScriptHost& scripts;
  // How long a registration script may run (the -NoExit flag keeps PowerShell waiting if a
  // script forgets to exit).
  uint32_t script_timeout_ms = 5 * 60 * 1000;
};

class CRuroruViroDlg : public ui::Dialog {
 public:
  // `program_folder`: where the delivered scripts lie and their result logs land.
  CRuroruViroDlg(ui::Application& app, NaviPlatform& platform, std::u16string program_folder);

  // 0 Wi-Fi, 1 wired LAN.
  int ConnectionMode() const { return connection_mode_; }
  const std::array<comm::WifiNetworkRecord, comm::kWifiSlots>& NetworkRecords() const { return records_; }
  const comm::WifiNetworkRecord& SelectedNetwork() const { return selected_; }
  Registration& registration() { return registration_; }

  bool PreTranslateMessage(ui::Msg& msg) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(uint16_t id, uint16_t code, ui::Hwnd control) override;
  void OnOK() override;

 private:
  // The radio group at 1000 and its value: into the controls, or back from them.
  void DoDataExchange(bool save);

  void OnWifiChosen();
  void OnWiredChosen();
  void Scan();
  void OnListFocus();
  void OnNetworkSelected();
  void OnKeyLeft();
  void OnAddressChoice();
  void OnConnect();
  void OnDisconnect();
  void OnAddPrinter();
  void OnAdminMode();

  // The exchange through the local-only dispatcher; shows message 700 when the port
  // monitor's library cannot be loaded.
  bool Exchange(std::string_view command, uint8_t* reply, int reply_len, int empty_reads);
  void Apply(StateEvent event, StateContext context = {});
  // A message box with a text loaded by number; `arg` fills its %s.
  void Message(uint32_t id, uint32_t icon);
  void Message(uint32_t id, uint32_t icon, std::u16string_view arg);
  ui::Control Item(int id) const { return Dialog::Item(id); }

  NaviPlatform& p_;
  Registration registration_;
  ui::Hicon icon_ = 0;
  int radio_value_ = 0;
  int connection_mode_ = 0;
  std::array<comm::WifiNetworkRecord, comm::kWifiSlots> records_{};
  comm::WifiNetworkRecord selected_{};
  std::u16string message_text_;
};

}  // namespace zev::navi
