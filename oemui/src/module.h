// The plug-in's module-wide state: the communication core with its PrinterTable and
// StatusBlock, the settings record, the status page's shown-error flags, the lock and
// object counts of the COM frame, and the OS services all of them use. The library holds
// one (ProcessModule); tests make their own.
#pragma once
#include <atomic>
#include <memory>

#include "oem_heap.h"
#include "settings.h"
#include "plugin_strings.h"
#include "zev/comm/dispatch.h"
#include "zev/comm/status.h"
#include "zev/platform/language.h"
#include "zev/platform/profile.h"
#include "zev/platform/registry.h"
#include "zev/platform/spooler.h"

namespace zev::oemui {

struct PluginPlatform {
  comm::CommPlatform comm;
  platform::ProfileFiles& profiles;
  platform::Registry& registry;
  platform::LanguageSource& language;
};

class Zev80uiModule {
 public:
  Zev80uiModule(const PluginPlatform& p, const StringSource& strings, OemHeap heap,
                const void* instance);
  Zev80uiModule(const Zev80uiModule&) = delete;
  Zev80uiModule& operator=(const Zev80uiModule&) = delete;

  comm::DiagLog& diag() { return comm.diag; }
  // The user's UI language as the settings record keeps it (0 English, 1 Japanese, 2 Chinese).
  int ui_language() const { return setting.UiLanguage; }
  void RefreshUiLanguage() { setting.UiLanguage = platform::UiLanguage(language); }

  comm::Zev80uiComm comm;
  platform::Registry& registry;
  platform::LanguageSource& language;
  const StringSource& strings;
  OemHeap heap;
  const void* instance;  // the module instance the pages load their templates from
  SettingsServices settings_services;
  TRUNIKSETTING setting;
  comm::PluginErrorList shown_errors;  // the 40 ShownErrorFlags of the status page
  std::atomic<long> lock_count{0};
  std::atomic<long> object_count{0};
  // The print-speed item's label, kept for as long as the module lives.
  char16_t comp_name[260] = {};
};

// The library's own module, made on first use with the system's services.
Zev80uiModule& ProcessModule();
// Gives the library's module another spooler for discovery than the system's (the test build
// of the library, zev80ui_test, does so); false once the module is made.
bool UseSpooler(platform::Spooler& spooler);
#ifdef _WIN32
// Records the module instance handle (library entry point on process attach).
void SetProcessInstance(const void* instance);
#endif
// The module instance the pages are added with: Windows' handle of the DLL; off Windows the
// library's own resource image (see OwnResources).
const void* ProcessInstance();

}  // namespace zev::oemui
