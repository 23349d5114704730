// Loading a shared library at run time and finding its exports (LoadLibraryW /
// GetProcAddress / FreeLibrary; dlopen / dlsym / dlclose).
#pragma once
#include <string>

namespace zev::platform {

class SharedLibrary {
 public:
  // Null handle and `error` set when the library cannot be loaded.
  static SharedLibrary Open(const std::string& path, std::string* error);
  SharedLibrary(SharedLibrary&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  SharedLibrary& operator=(SharedLibrary&&) = delete;
  ~SharedLibrary();

  bool loaded() const { return handle_ != nullptr; }
  void* Symbol(const char* name) const;
  // The module handle (HMODULE on Windows).
  void* handle() const { return handle_; }
  void Close();

 private:
  explicit SharedLibrary(void* h) : handle_(h) {}
  void* handle_;
};

}  // namespace zev::platform
