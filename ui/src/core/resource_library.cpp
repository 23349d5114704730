#include "zev/ui/resource_library.h"

namespace zev::ui {

#ifdef _WIN32
const std::u16string_view kLibrarySuffix = u".dll";
#else
const std::u16string_view kLibrarySuffix = u".so";
#endif

namespace {
constexpr uint16_t kPrimaryChinese = 0x04;
constexpr uint16_t kPrimaryJapanese = 0x11;
}  // namespace

std::u16string ProgramFolder(std::u16string_view module_path) {
  // Both separators count, as the system's own path splitting takes them; a drive prefix
  // alone ("C:prog.exe") names no folder we could trust.
  const size_t last = module_path.find_last_of(u"\\/");
  if (last == std::u16string_view::npos) return {};
  return std::u16string(module_path.substr(0, last + 1));
}

std::vector<std::u16string> ResourceLibraryCandidates(std::u16string_view base,
                                                      uint16_t primary_language,
                                                      std::u16string_view suffix) {
  auto name = [&](std::u16string_view tag) {
    return std::u16string(base) + std::u16string(tag) + std::u16string(suffix);
  };
  switch (primary_language & 0x3FF) {
    case kPrimaryChinese: return {name(u"_CN"), name(u"_EN")};
    case kPrimaryJapanese: return {};
    default: return {name(u"_EN")};
  }
}

std::u16string SelectResourceLibrary(Application& app, std::u16string_view folder,
                                     std::u16string_view base, uint16_t primary_language,
                                     std::u16string_view suffix) {
  // Without a folder the system would search elsewhere for a bare name (the current
  // directory among other places), so nothing is loaded at all.
  if (folder.empty()) return {};
  for (const std::u16string& file : ResourceLibraryCandidates(base, primary_language, suffix)) {
    const Hmodule module = app.backend().LoadLibrary(std::u16string(folder) + file);
    if (module != 0) {
      app.set_resource_module(module);
      return file;
    }
  }
  return {};
}

}  // namespace zev::ui
