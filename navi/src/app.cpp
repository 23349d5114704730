#include "zev/navi/app.h"

#include "zev/ui/resource_library.h"

namespace zev::navi {

bool CRuroruViroApp::InitInstance() {
  const std::u16string folder = ui::ProgramFolder(p_.system.ModulePath());
  // A library that does not load is no error: the program's own resources stay.
  library_ = ui::SelectResourceLibrary(*this, folder, u"ZEVNavi", platform::PrimaryUiLanguage(p_.language));
  backend().InitCommonControls(ui::kIccClassicClasses);
  CRuroruViroDlg dialog(*this, p_, folder);
  dialog.DoModal();
  return false;
}

}  // namespace zev::navi
