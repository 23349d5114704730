// ZEVNotify's application: the resource library for the UI language, one instance per
// login, the hidden tray window and the status dialog.
#pragma once
#include <memory>
#include <string>

#include "zev/comm/dispatch.h"
#include "zev/platform/language.h"
#include "zev/platform/named_mutex.h"
#include "zev/platform/system.h"
#include "zev/ui/application.h"

namespace zev::notify {

class CMyApplicationTrayWnd;

inline constexpr char16_t kMutexName[] = u"Korva Delin Notify";
inline constexpr char16_t kLibraryBase[] = u"ZEVNotify";

// The services the program uses besides the window system.
struct NotifyPlatform {
  comm::NotifyComm& comm;
  platform::System& system;  // the program's own path
  platform::LanguageSource& language;
  platform::NamedMutex& mutex;
};

class CZadavoVavuduApp : public ui::Application {
 public:
  CZadavoVavuduApp(ui::Backend& backend, const NotifyPlatform& platform);
  ~CZadavoVavuduApp() override;

  bool InitInstance() override;
  int ExitInstance() override;

  CMyApplicationTrayWnd* tray_window() const { return tray_.get(); }
  // The resource library in use ("ZEVNotify_CN.dll", ...), empty for the program's own.
  const std::u16string& resource_library() const { return library_; }
  bool holds_mutex() const { return mutex_ != 0; }

 private:
  NotifyPlatform p_;
  platform::NamedMutex::Handle mutex_ = 0;
  std::unique_ptr<CMyApplicationTrayWnd> tray_;
  std::u16string library_;
};

}  // namespace zev::notify
