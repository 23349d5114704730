/*
 * Loads a DLL from a UTF-8 path, looks up exported symbols and frees it again, keeping the HMODULE
 * in handle_. Close runs from the destructor and nulls handle_, so a second Close does nothing.
 * Symbol returns null once the library is closed.
 */
#include <windows.h>

#include "zev/platform/shared_library.h"
#include "zev/platform/text.h"

namespace zev::platform {

SharedLibrary SharedLibrary::Open(const std::string& path, std::string* error) {
  const std::u16string w = Utf8ToUtf16(path);
  HMODULE h = LoadLibraryW(reinterpret_cast<const wchar_t*>(w.c_str()));
  if (!h && error) *error = "LoadLibraryW failed with error " + std::to_string(GetLastError());
  return SharedLibrary(h);
}

SharedLibrary::~SharedLibrary() { Close(); }

void* SharedLibrary::Symbol(const char* name) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                 : nullptr;
}

void SharedLibrary::Close() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

}  // namespace zev::platform
