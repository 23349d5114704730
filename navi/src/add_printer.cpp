// Step 3 of the dialog: the port and the print queue for the printer's address.
#include "wait_cursor.h"
#include "zev/comm/format.h"
#include "zev/navi/navi_dlg.h"
#include "zev/platform/text.h"
#include "zev/resources/navi_ids.h"
#include "zev/ui/controls.h"

namespace zev::navi {

// Checks the address and the port name, fills the name from the address when it is empty, runs the
// registration and reports each outcome in a message box.
void CRuroruViroDlg::OnAddPrinter() {
  WaitCursor wait(backend());
  const ui::Control admin = Item(IDC_ADMIN_MODE);
  // Administrator mode counts only while its box is both enabled and checked; only then do input
  // errors show a message and move the focus.
  const bool administrator = admin.IsEnabled() && admin.Check() == 1;
  const ui::Control address = Item(IDC_IP_ADDRESS);
  const ui::Control port_field = Item(IDC_PORT_NAME);

  uint32_t value = 0;
  // Fewer than four filled fields means the address is incomplete, and the step ends, silently
  // outside administrator mode.
  if (address.GetAddress(&value) < 4) {
    if (administrator) {
      Message(IDS_ENTER_IP_ADDRESS, ui::mb::IconError);
      address.Focus();
    }
    return;
  }
  // Most significant byte first: 0xC0A8010A gives 192, 168, 1, 10.
  const std::array<uint8_t, 4> octets{static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                      static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  auto refuse_port = [&] {
    if (administrator) {
      Message(IDS_ENTER_PORT_NAME, ui::mb::IconError);
      port_field.Focus();
    }
  };
  std::u16string port_text = port_field.Text();
  // An administrator must type the port name; otherwise an empty name becomes the dotted address,
  // which is also written back into the field.
  if (port_text.empty() && administrator) return refuse_port();
  std::string port;
  if (port_text.empty()) {
    port = comm::FormatA("%d.%d.%d.%d", {octets[0], octets[1], octets[2], octets[3]});
    port_field.SetText(platform::Utf8ToUtf16(port));
  } else if (!p_.system.WideToAnsi(port_text, port)) {
    return;
  }
  // The name enters the command lines as one argument that must not change them.
  if (!ValidPortName(port)) return refuse_port();

  switch (registration_.AddPortAndPrinter(octets, port)) {
    // Nothing ran, and no message is shown.
    case Registration::Outcome::NotRun: break;
    case Registration::Outcome::FolderNotWritable: Message(IDS_LOG_FOLDER_NOT_WRITABLE, ui::mb::IconError); break;
    case Registration::Outcome::FolderNameUnusable: Message(IDS_FOLDER_NAME_UNUSABLE, ui::mb::IconError); break;
    case Registration::Outcome::CommandTooLong: Message(IDS_COMMAND_TOO_LONG, ui::mb::IconError); break;
    case Registration::Outcome::FolderTooLong:
      // This case and the unprotected-scripts case put the offending path into their message.
      Message(IDS_FOLDER_TOO_LONG, ui::mb::IconError, registration_.problem_path());
      break;
    case Registration::Outcome::ScriptsNotProtected:
      Message(IDS_SCRIPTS_NOT_PROTECTED, ui::mb::IconError, registration_.problem_path());
      break;
    case Registration::Outcome::PortFailed: Message(IDS_PORT_ADD_FAILED, ui::mb::IconError); break;
    case Registration::Outcome::QueueFailed: Message(IDS_PRINTER_ADD_FAILED, ui::mb::IconError); break;
    case Registration::Outcome::Added: Message(IDS_PRINTER_ADDED, ui::mb::IconInformation); break;
  }
}

}  // namespace zev::navi
