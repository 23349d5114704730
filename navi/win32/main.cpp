// ZEVNavi.exe: the network setup navigator on the real window system. It takes no arguments.
#include "zev/comm/dispatch.h"
#include "zev/navi/app.h"
#include "zev/platform/language.h"
#include "zev/platform/script_host.h"
#include "zev/platform/system.h"
#include "zev/ui/win32.h"

int main() {
  zev::comm::NaviComm comm(zev::comm::CommPlatform::Native());
  zev::navi::NaviPlatform platform{comm, zev::platform::NativeSystem(), zev::platform::NativeLanguageSource(),
                                   zev::platform::NativeScriptHost()};
  zev::navi::CRuroruViroApp app(zev::ui::Win32Backend(), platform);
  return app.RunProgram();
}
