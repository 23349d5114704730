#include "zev/notify/app.h"

#include "zev/notify/status_dlg.h"
#include "zev/notify/tray_wnd.h"
#include "zev/ui/resource_library.h"

namespace zev::notify {
namespace {

// GetModuleFileNameW into 260 characters: a longer path would come back cut, and a cut
// path could name another folder, so it gives no folder at all.
constexpr size_t kMaxPathChars = 260;

}  // namespace

CZadavoVavuduApp::CZadavoVavuduApp(ui::Backend& backend, const NotifyPlatform& platform)
    : ui::Application(backend), p_(platform) {
  title = u"ZEVNotify";
}

CZadavoVavuduApp::~CZadavoVavuduApp() = default;

bool CZadavoVavuduApp::InitInstance() {
  // The resource library of the user's language, from the program's own folder only.
  const std::u16string path = p_.system.ModulePath();
  const std::u16string folder = path.size() < kMaxPathChars ? ui::ProgramFolder(path) : u"";
  library_ = ui::SelectResourceLibrary(*this, folder, kLibraryBase,
                                       platform::PrimaryUiLanguage(p_.language));

  // One notifier per login.
  bool existed = false;
  const auto mutex = p_.mutex.CreateMutex(kMutexName, &existed);
  if (existed) {
    if (mutex) p_.mutex.CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;

  backend().InitCommonControls(ui::kIccClassicClasses);

  auto status = std::make_unique<TrunekStatusDlg>(*this, p_.comm.status_block, p_.system);
  tray_ = std::make_unique<CMyApplicationTrayWnd>(*this, p_.comm, std::move(status));
  if (!tray_->CreateEx(ui::ws::ExToolWindow, kTrayWindowTitle, 0)) {
    tray_.reset();
    return false;
  }
  set_main_window(tray_.get());
  return true;
}

int CZadavoVavuduApp::ExitInstance() {
  // The tray window object goes, and with it the status dialog.
  tray_.reset();
  if (mutex_) {
    p_.mutex.ReleaseMutex(mutex_);
    p_.mutex.CloseHandle(mutex_);
    mutex_ = 0;
  }
  return ui::Application::ExitInstance();
}

}  // namespace zev::notify
