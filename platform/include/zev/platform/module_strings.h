// LoadStringW against a module's own string table. POSIX modules carry no resources of
// the system's kind: there the call always finds nothing and the caller reads its
// compiled table instead.
#pragma once
#include <cstdint>

namespace zev::platform {

// The text of `id` copied into `buffer` of `capacity` characters (cut to capacity - 1,
// terminated); the characters copied, 0 when the module has no such string.
int LoadModuleString(const void* module, uint32_t id, char16_t* buffer, int capacity);

}  // namespace zev::platform
