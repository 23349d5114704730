/*
 * Builds the plug-in's module. The constructor binds the module to the services it is handed.
 * ProcessModule makes the library's single instance on its first call, from the native services, a
 * string source and any spooler that UseSpooler recorded beforehand.
 */
#include "module.h"

#include "own_resources.h"
#include "zev/platform/language.h"
#include "zev/platform/profile.h"
#include "zev/platform/registry.h"
#ifdef _WIN32
#include "zev/ui/win32.h"
#endif

namespace zev::oemui {

// Members initialize in their declaration order in module.h, so comm exists before
// settings_services takes its diag log, and settings_services exists before setting is built on
// it.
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

#ifdef _WIN32
namespace {
const void* g_instance = nullptr;
}

void SetProcessInstance(const void* instance) { g_instance = instance; }
const void* ProcessInstance() { return g_instance; }
#else
// The sheet of the program that loaded the library builds the pages from this image.
const void* ProcessInstance() { return &OwnResources(); }
#endif

namespace {
platform::Spooler* g_spooler = nullptr;  // none: the system's print queues
std::atomic<bool> g_module_made{false};
}  // namespace

// This is refused once ProcessModule has run, because the module has already bound whichever
// spooler g_spooler held at that point.
bool UseSpooler(platform::Spooler& spooler) {
  if (g_module_made) return false;
  g_spooler = &spooler;
  return true;
}

Zev80uiModule& ProcessModule() {
  // This is made before module, so as a function-local static it is destroyed after the module
  // that refers to it.
  static const std::unique_ptr<StringSource> strings = [] {
#ifdef _WIN32
    // This reads g_instance, so SetProcessInstance must run before the first ProcessModule call.
    return std::unique_ptr<StringSource>(
        new ModuleStringSource(ui::Win32Backend(), reinterpret_cast<uintptr_t>(g_instance)));
#else
    static const auto image = resources::ResImage::FromStatic(OwnResources().span());
    static const resources::StringTable empty;
    return std::unique_ptr<StringSource>(new TableStringSource(image ? image->strings() : empty));
#endif
  }();
  static Zev80uiModule module(
      PluginPlatform{comm::CommPlatform{platform::NativeEventLog(), platform::NativeSystem(),
                                        platform::NativeSockets(),
                                        g_spooler ? *g_spooler : platform::NativeSpooler(),
                                        platform::NativeLocalPortMonitor()},
                     platform::NativeProfileFiles(), platform::NativeRegistry(),
                     platform::NativeLanguageSource()},
      *strings, OemHeap::Native(), ProcessInstance());
  g_module_made = true;
  return module;
}

}  // namespace zev::oemui
