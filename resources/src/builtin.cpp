/*
 * Gives the compiled .res images linked into the program by module: their raw bytes, a display
 * name for each, and their string tables. All seven tables are parsed together on the first call
 * to BuiltinStrings and kept for the life of the program.
 */
#include "zev/resources/strings.h"

namespace zev::resources {
namespace embedded {
extern const uint8_t zev80ui[];
extern const size_t zev80ui_size;
extern const uint8_t notify[];
extern const size_t notify_size;
extern const uint8_t notify_cn[];
extern const size_t notify_cn_size;
extern const uint8_t notify_en[];
extern const size_t notify_en_size;
extern const uint8_t navi[];
extern const size_t navi_size;
extern const uint8_t navi_cn[];
extern const size_t navi_cn_size;
extern const uint8_t navi_en[];
extern const size_t navi_en_size;
}  // namespace embedded

std::span<const uint8_t> BuiltinRes(Module module) {
  using namespace embedded;
  switch (module) {
    case Module::Zev80ui: return {zev80ui, zev80ui_size};
    case Module::Notify: return {notify, notify_size};
    case Module::NotifyCn: return {notify_cn, notify_cn_size};
    case Module::NotifyEn: return {notify_en, notify_en_size};
    case Module::Navi: return {navi, navi_size};
    case Module::NaviCn: return {navi_cn, navi_cn_size};
    case Module::NaviEn: return {navi_en, navi_en_size};
  }
  // Reached only for a value outside the enumerators; the caller then gets an empty span.
  return {};
}

const char* ModuleName(Module module) {
  switch (module) {
    case Module::Zev80ui: return "zev80ui";
    case Module::Notify: return "ZEVNotify";
    case Module::NotifyCn: return "ZEVNotify_CN";
    case Module::NotifyEn: return "ZEVNotify_EN";
    case Module::Navi: return "ZEVNavi";
    case Module::NaviCn: return "ZEVNavi_CN";
    case Module::NaviEn: return "ZEVNavi_EN";
  }
  return "?";
}

const StringTable& BuiltinStrings(Module module) {
  // A table that FromRes refuses becomes an empty StringTable, so every later Load on that module
  // returns nullopt instead of failing.
  static const auto load = [](Module m) {
    auto t = StringTable::FromRes(BuiltinRes(m));
    return t ? std::move(*t) : StringTable{};
  };
  // The array order must follow the declaration order of Module, because the lookup below indexes
  // by the enumerator's value. For example, Zev80ui is 0 and NaviEn is 6, each matching its slot
  // here.
  static const StringTable tables[] = {load(Module::Zev80ui), load(Module::Notify),
                                       load(Module::NotifyCn), load(Module::NotifyEn),
                                       load(Module::Navi),     load(Module::NaviCn),
                                       load(Module::NaviEn)};
  return tables[static_cast<int>(module)];
}

}  // namespace zev::resources
