// ZEVNotify.exe: the tray notifier on the real window system. It takes no arguments.
#include "zev/comm/dispatch.h"
#include "zev/notify/app.h"
#include "zev/platform/language.h"
#include "zev/platform/named_mutex.h"
#include "zev/platform/system.h"
#include "zev/ui/win32.h"

int main() {
  zev::comm::NotifyComm comm(zev::comm::CommPlatform::Native());
  zev::notify::CZadavoVavuduApp app(
      zev::ui::Win32Backend(),
      zev::notify::NotifyPlatform{comm, zev::platform::NativeSystem(),
                                  zev::platform::NativeLanguageSource(),
                                  zev::platform::NativeNamedMutex()});
  return app.RunProgram();
}
