#include "module.h"

#include "printer_override.h"
#include "zev/platform/language.h"
#include "zev/platform/profile.h"
#include "zev/platform/registry.h"

namespace zev::oemui {

Zev80uiModule::Zev80uiModule(const PluginPlatform& p, const StringSource& strings_in,
                             OemHeap heap_in, const void* instance_in)
    : comm(p.comm),
      registry(p.registry),
      language(p.language),
      strings(strings_in),
      heap(heap_in),
      instance(instance_in),
      settings_services{comm.diag, p.comm.system, p.profiles, p.language},
      setting(settings_services) {}

namespace {
const void* g_instance = nullptr;
}

void SetProcessInstance(const void* instance) { g_instance = instance; }
const void* ProcessInstance() { return g_instance; }

Zev80uiModule& ProcessModule() {
  static const std::unique_ptr<StringSource> strings = [] {
#ifdef _WIN32
    return std::unique_ptr<StringSource>(new ModuleStringSource(g_instance));
#else
    return std::unique_ptr<StringSource>(
        new TableStringSource(resources::BuiltinStrings(resources::Module::Zev80ui)));
#endif
  }();
  static Zev80uiModule module(
      PluginPlatform{comm::CommPlatform{platform::NativeEventLog(), platform::NativeSystem(),
                                        platform::NativeSockets(), PluginSpooler(),
                                        platform::NativeLocalPortMonitor()},
                     platform::NativeProfileFiles(), platform::NativeRegistry(),
                     platform::NativeLanguageSource()},
      *strings, OemHeap::Native(), g_instance);
  return module;
}

}  // namespace zev::oemui
