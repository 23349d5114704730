// ZEVNavi's application: the resource library of the user's language, the common controls,
// and the one modal dialog.
#pragma once
#include "zev/navi/navi_dlg.h"
#include "zev/ui/application.h"

namespace zev::navi {

class CRuroruViroApp : public ui::Application {
 public:
  CRuroruViroApp(ui::Backend& backend, NaviPlatform& platform) : Application(backend), p_(platform) {}

  // Runs the dialog to its end; always false, so that the program ends after it.
  bool InitInstance() override;

  // The file name of the resource library in use; empty for the program's own resources.
  const std::u16string& resource_library() const { return library_; }

 private:
  NaviPlatform& p_;
  std::u16string library_;
};

}  // namespace zev::navi
