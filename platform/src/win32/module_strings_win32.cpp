/*
 * Loads the string resource with the given id from the module into a UTF-16 buffer and returns
 * LoadStringW's result unchanged.
 */
#include <windows.h>

#include "zev/platform/module_strings.h"

namespace zev::platform {

int LoadModuleString(const void* module, uint32_t id, char16_t* buffer, int capacity) {
  return LoadStringW(static_cast<HINSTANCE>(const_cast<void*>(module)), id,
                     reinterpret_cast<wchar_t*>(buffer), capacity);
}

}  // namespace zev::platform
