/*
 * Helpers shared by the picture commands. They find and explain the converter's settings file,
 * name converter statuses, and write output to a temporary file that is then renamed into place.
 * BMP blocks are read through Le32 at the standard header offsets.
 */
#include "image_common.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "zev/platform/system.h"
#include "zev/platform/text.h"

namespace zevctl::image {
namespace {

// Reads a little-endian 32-bit value at a byte offset, whatever the host's byte order.
std::uint32_t Le32(const void* bitmap, int offset) {
  const auto* p = static_cast<const std::uint8_t*>(bitmap) + offset;
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::string ProgramFolder() {
  const std::string exe = zev::platform::Utf16ToUtf8(zev::platform::NativeSystem().ModulePath());
  const size_t cut = exe.find_last_of("/\\");
  // The folder of the running module, cut at the last slash or backslash; "." when the path has
  // neither.
  return cut == std::string::npos ? std::string(".") : exe.substr(0, cut);
}

}  // namespace

std::string StatusName(int status) {
  const char* name = GrapheltorStatusName(status);
  return name ? name : "unknown status " + std::to_string(status);
}

std::string SettingsFile(int number, bool exe_dir) {
#ifdef _WIN32
  const char sep = '\\';
#else
  const char sep = '/';
#endif
  std::string folder;
  if (exe_dir) {
    folder = ProgramFolder();
  } else if (const char* root = std::getenv("SystemRoot"); root && *root) {
    folder = std::string(root) + sep + "System32";
  } else {
#ifdef _WIN32
    folder = "C:\\Windows\\System32";
#else
    folder = "/etc/grapheltor";
#endif
  }
  return folder + sep + "Grapheltor" + std::to_string(number) + ".xml";
}

std::string SettingsFailure(int number, bool exe_dir, int status) {
  const std::string path = SettingsFile(number, exe_dir);
  std::error_code ec;
  // The error_code form does not throw, so a check that fails counts as a missing file.
  if (!std::filesystem::exists(path, ec))
    return "settings file " + path + " does not exist" +
           (exe_dir ? "" : " (set SystemRoot to use another folder, or --exe-dir for the folder of "
                           "zevctl itself)");
  return "settings file " + path + " could not be read (" + StatusName(status) +
         "); the library's trace log, when the file enables it, says why";
}

bool WriteFileWhole(const std::string& path, const void* data, std::size_t size,
                    std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path temp = target;
  temp += ".part";
  {
    // The ".part" file sits beside the target, so the rename stays inside one folder.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write " + temp.string() + ": " + zev::platform::SystemErrorText(errno);
      return false;
    }
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing before the check catches write errors still held in the stream's buffer.
    out.close();
    if (!out) {
      const std::string why = zev::platform::SystemErrorText(errno);
      std::error_code ignored;
      fs::remove(temp, ignored);
      error = "cannot write " + path + ": " + why + " (the file that was there is unchanged)";
      return false;
    }
  }
  std::error_code ec;
  // rename replaces any existing target; until this point the old file has not been touched.
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    error = "cannot replace " + path + ": " + ec.message();
    return false;
  }
  return true;
}

bool WriteBitmap(const void* bitmap, const std::string& path, std::string& error) {
  // Offset 2 of a BMP header holds the whole file size, so exactly that many bytes are written.
  return WriteFileWhole(path, bitmap, Le32(bitmap, 2), error);
}

std::string Dimensions(const void* bitmap) {
  // Offsets 18 and 22 of the BMP info header hold the width and the height.
  return std::to_string(Le32(bitmap, 18)) + " x " + std::to_string(Le32(bitmap, 22));
}

}  // namespace zevctl::image
