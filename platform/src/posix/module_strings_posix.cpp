/*
 * Finds no module strings: returns length zero and empties any buffer given.
 */
#include "zev/platform/module_strings.h"

namespace zev::platform {

int LoadModuleString(const void*, uint32_t, char16_t* buffer, int capacity) {
  if (buffer && capacity > 0) buffer[0] = 0;
  return 0;
}

}  // namespace zev::platform
