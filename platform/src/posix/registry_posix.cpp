/*
 * Stands in for the Windows registry on POSIX: every key open fails with not-found and a zero
 * handle, enumeration and value queries fail with fixed codes, and closing does nothing.
 */
#include "zev/platform/registry.h"

namespace zev::platform {
namespace {

// No registry here: every key is missing.
class PosixRegistry final : public Registry {
 public:
  long OpenKey(std::u16string_view, Access, Handle* key) override {
    if (key) *key = 0;
    return 2;  // ERROR_FILE_NOT_FOUND
  }
  long EnumKey(Handle, uint32_t, char16_t*, uint32_t*) override { return 259; }
  long QueryValue(Handle, std::u16string_view, uint32_t*, void*, uint32_t*) override { return 2; }
  void CloseKey(Handle) override {}
};

}  // namespace

Registry& NativeRegistry() {
  static PosixRegistry registry;
  return registry;
}

}  // namespace zev::platform
