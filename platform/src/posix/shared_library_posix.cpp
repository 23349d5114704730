/*
 * Wraps dlopen, dlsym and dlclose around one handle: Open resolves every symbol immediately and
 * keeps it local to the library, Symbol returns null once the handle is closed, and destruction
 * closes it.
 */
#include <dlfcn.h>

#include "zev/platform/shared_library.h"

namespace zev::platform {

SharedLibrary SharedLibrary::Open(const std::string& path, std::string* error) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The dlerror text is copied only when the open fails and the caller passed somewhere to put it;
  // the returned object then holds a null handle.
  if (!h && error) *error = dlerror();
  return SharedLibrary(h);
}

SharedLibrary::~SharedLibrary() { Close(); }

void* SharedLibrary::Symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

void SharedLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace zev::platform
