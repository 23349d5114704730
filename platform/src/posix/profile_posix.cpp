/*
 * Reads and writes section/key profile files on POSIX, parsing them with ProfileText on every call
 * and reporting failures as Windows error numbers. Lookups reread the file each time, so a missing
 * file or key yields the caller's default. A write reads the current text, sets one key and
 * replaces the whole file through a temporary file and rename; LastError keeps the number from the
 * most recent failed write.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "zev/platform/profile.h"
#include "zev/platform/profile_text.h"
#include "zev/platform/text.h"

namespace zev::platform {
namespace {

// Windows error numbers for the errno values a profile write meets.
uint32_t WinError(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: return 3;  // ERROR_PATH_NOT_FOUND
    case EACCES: case EPERM: case EROFS: return 5;  // ERROR_ACCESS_DENIED
    case ENOSPC: return 112;  // ERROR_DISK_FULL
    default: return 31;  // ERROR_GEN_FAILURE
  }
}

// Appends the whole file to out; only an open failure is reported, with errno in err, so a missing
// file gives ENOENT.
bool ReadFile(const std::string& path, std::string* out, int* err) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *err = errno;
    return false;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  std::fclose(f);
  return true;
}

// Writes the whole text to a temporary file beside `path` and renames it over `path`, so
// that readers see either the old or the new file, never a part of one.
bool ReplaceFile(const std::string& path, const std::string& bytes, int* err) {
  // mkstemp replaces the six X's with a unique name and creates the file with mode 0600, which is
  // why the mode is set explicitly below.
  std::string tmp = path + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    *err = errno;
    return false;
  }
  struct stat st{};
  // The replacement keeps the old file's permission bits, so 0640 stays 0640; a file that did not
  // exist yet gets 0644.
  const mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  bool ok = fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }
  // Data reaches the disk before the rename, so the name never points at contents that were not
  // yet written.
  ok = ok && fsync(fd) == 0;
  if (!ok) *err = errno;
  close(fd);
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
    *err = errno;
    ok = false;
  }
  // Any failure removes the temporary file and leaves the original as it was.
  if (!ok) unlink(tmp.c_str());
  return ok;
}

class PosixProfileFiles final : public ProfileFiles {
 public:
  uint32_t GetInt(std::u16string_view section, std::u16string_view key, int32_t def,
                  std::u16string_view file) override {
    const auto v = Lookup(section, key, file);
    // def is reinterpreted as unsigned, so a default of -1 comes back as 0xFFFFFFFF.
    return v ? ProfileText::IntValue(*v) : static_cast<uint32_t>(def);
  }
  uint32_t GetString(std::u16string_view section, std::u16string_view key,
                     std::u16string_view def, char16_t* buffer, uint32_t capacity,
                     std::u16string_view file) override {
    if (!buffer || capacity == 0) return 0;
    const auto v = Lookup(section, key, file);
    const std::u16string_view text = v ? std::u16string_view(*v) : def;
    // Copies at most capacity - 1 characters and terminates: capacity 4 with the value "abcdef"
    // gives "abc" and returns 3.
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    text.copy(buffer, n);
    buffer[n] = 0;
    return static_cast<uint32_t>(n);
  }
  bool WriteString(std::u16string_view section, std::u16string_view key,
                   std::u16string_view value, std::u16string_view file) override {
    const std::string path = Utf16ToUtf8(file);
    std::string bytes;
    int err = 0;
    // A missing file is not an error: the write starts from empty text and creates the file.
    if (!ReadFile(path, &bytes, &err) && err != ENOENT) {
      last_error_ = WinError(err);
      return false;
    }
    ProfileText text = ProfileText::Parse(bytes);
    text.Set(section, key, value);
    if (!ReplaceFile(path, text.Serialize(), &err)) {
      last_error_ = WinError(err);
      return false;
    }
    return true;
  }
  // Only failed writes set this; a successful write leaves the previous error in place.
  uint32_t LastError() override { return last_error_; }

 private:
  std::optional<std::u16string> Lookup(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view file) {
    std::string bytes;
    int err = 0;
    // Any read failure, not only a missing file, is treated as the key being absent.
    if (!ReadFile(Utf16ToUtf8(file), &bytes, &err)) return std::nullopt;
    return ProfileText::Parse(bytes).Get(section, key);
  }
  uint32_t last_error_ = 0;
};

}  // namespace

ProfileFiles& NativeProfileFiles() {
  static PosixProfileFiles files;
  return files;
}

}  // namespace zev::platform
