// What zevctl's picture commands share: the converter handle, status names, the settings
// file a number stands for, and writing results whole or not at all.
#pragma once
#include <string>

#include "grapheltor.h"

namespace zevctl::image {

// Closes the converter on every way out.
struct Converter {
  void* h = nullptr;
  Converter() = default;
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() { CloseConverter(&h); }
};

std::string StatusName(int status);

// Where the library looks for GrapheltorN.xml: beside this program with `exe_dir`, else
// $SystemRoot/System32 (Windows: %SystemRoot%\System32), else /etc/grapheltor.
std::string SettingsFile(int number, bool exe_dir);

// "settings file PATH does not exist" or "... could not be read (STATUS)".
std::string SettingsFailure(int number, bool exe_dir, int status);

// Writes `size` bytes to a temporary file beside `path` and renames it over `path`, so an
// interrupted write never leaves a cut file or destroys the one that was there.
bool WriteFileWhole(const std::string& path, const void* data, std::size_t size, std::string& error);
// A complete BMP in one block (its size from the header).
bool WriteBitmap(const void* bitmap, const std::string& path, std::string& error);
// "W x H" of a BMP in one block.
std::string Dimensions(const void* bitmap);

}  // namespace zevctl::image
