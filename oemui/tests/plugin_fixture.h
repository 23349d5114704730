// A plug-in module over scripted OS services, with its settings files in a folder of its
// own (read and written through the system's profile functions, or our own on POSIX).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "module.h"
#include "own_resources.h"
#include "zev/platform/arena.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_registry.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/testing/language_fake.h"
#include "zev/platform/text.h"

namespace zev::oemui::testing {

// A profile backend that can be told to fail its n-th write (0: none).
class FailingProfiles final : public platform::ProfileFiles {
 public:
  explicit FailingProfiles(platform::ProfileFiles& inner) : inner_(inner) {}
  uint32_t GetInt(std::u16string_view s, std::u16string_view k, int32_t d,
                  std::u16string_view f) override {
    return inner_.GetInt(s, k, d, f);
  }
  uint32_t GetString(std::u16string_view s, std::u16string_view k, std::u16string_view d,
                     char16_t* b, uint32_t c, std::u16string_view f) override {
    return inner_.GetString(s, k, d, b, c, f);
  }
  bool WriteString(std::u16string_view s, std::u16string_view k, std::u16string_view v,
                   std::u16string_view f) override {
    ++writes;
    if (fail_write == writes) return false;
    return inner_.WriteString(s, k, v, f);
  }
  uint32_t LastError() override { return fail_write == writes ? 5 : inner_.LastError(); }

  int fail_write = 0;
  int writes = 0;

 private:
  platform::ProfileFiles& inner_;
};

// The module's event log, which can be told to throw std::bad_alloc from its n-th report
// from now (a failure deep inside any call, which every entry point logs through).
class ThrowingEventLog final : public platform::EventLog {
 public:
  explicit ThrowingEventLog(platform::EventLog& inner) : inner_(inner) {}
  void ThrowAt(int n) { countdown_ = n; }
  // Every report throws (not even an exception report gets through).
  bool throw_always = false;
  // Reports asked for, and throws made, so far.
  int reports = 0;
  int thrown = 0;
  Handle RegCreateKey(std::u16string_view k) override { return inner_.RegCreateKey(k); }
  bool RegSetExpandString(Handle k, std::u16string_view n, const char16_t* d, size_t b) override {
    return inner_.RegSetExpandString(k, n, d, b);
  }
  bool RegSetDword(Handle k, std::u16string_view n, uint32_t v) override {
    return inner_.RegSetDword(k, n, v);
  }
  void RegCloseKey(Handle k) override { inner_.RegCloseKey(k); }
  Handle RegisterEventSource(std::u16string_view s) override { return inner_.RegisterEventSource(s); }
  bool ReportEvent(Handle s, uint16_t type, uint16_t category, uint32_t id, std::u16string_view text,
                   const void* data, size_t size) override {
    ++reports;
    if (throw_always || (countdown_ > 0 && --countdown_ == 0)) {
      ++thrown;
      inner_.DeregisterEventSource(s);
      throw std::bad_alloc();
    }
    return inner_.ReportEvent(s, type, category, id, text, data, size);
  }
  void DeregisterEventSource(Handle s) override { inner_.DeregisterEventSource(s); }

 private:
  platform::EventLog& inner_;
  int countdown_ = 0;
};

struct Plugin {
  Plugin()
      : profiles(platform::NativeProfileFiles()),
        image(resources::ResImage::FromStatic(OwnResources().span())),
        strings(image->strings()) {
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() /
             ("zev80ui-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder / "TOVRA" / "ZEV");
    system.env[u"ALLUSERSPROFILE"] = platform::Utf8ToUtf16(folder.string());
    module = std::make_unique<Zev80uiModule>(
        PluginPlatform{comm::CommPlatform{faults, system, sockets, spooler, port}, profiles, registry,
                       language},
        strings, OemHeap::ArenaHeap(), &OwnResources());
  }
  ~Plugin() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Writes a file below TOVRA/ZEV: the base file as UTF-16 with its mark (as the installer
  // writes it, readable on every system), the setting file as given.
  void Base(const std::string& utf8) { WriteUtf16(folder / "TOVRA" / "ZEV" / "zev80default.ini", utf8); }
  void Setting(const std::string& utf8) { WriteUtf16(folder / "TOVRA" / "ZEV" / "zev80Setting.Cnf", utf8); }
  // The setting file's value of a key, read back through the system's functions.
  std::u16string Read(std::u16string_view section, std::u16string_view key) {
    char16_t buf[520] = {};
    profiles.GetString(section, key, u"<missing>", buf, 520, SettingPath());
    return buf;
  }
  std::u16string SettingPath() const {
    return platform::Utf8ToUtf16((folder / "TOVRA" / "ZEV" / "zev80Setting.Cnf").string());
  }
  static void WriteUtf16(const std::filesystem::path& p, const std::string& utf8) {
    std::string crlf;
    for (char c : utf8) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    const std::u16string w = platform::Utf8ToUtf16(crlf);
    std::ofstream f(p, std::ios::binary);
    f.write("\xFF\xFE", 2);
    for (char16_t c : w) {
      const char b[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
      f.write(b, 2);
    }
  }
  bool Logged(uint32_t id, std::u16string_view text) const {
    const auto t = log.Texts(id);
    return std::find(t.begin(), t.end(), text) != t.end();
  }
  bool LoggedAnywhere(std::u16string_view text) const {
    return std::any_of(log.events.begin(), log.events.end(),
                       [&](const auto& e) { return e.text == text; });
  }

  Zev80uiModule& m() { return *module; }
  TRUNIKSETTING& s() { return module->setting; }

  std::filesystem::path folder;
  platform::testing::FakeEventLog log;
  ThrowingEventLog faults{log};
  platform::testing::FakeSystem system;
  platform::testing::FakeSockets sockets;
  platform::testing::FakeSpooler spooler;
  platform::testing::FakeLocalPort port;
  platform::testing::FakeRegistry registry;
  platform::testing::FakeLanguageSource language{0x0411, 0x0411};
  FailingProfiles profiles;
  std::shared_ptr<const resources::ResImage> image;  // the plug-in's own resources
  TableStringSource strings;
  platform::Arena arena;
  std::unique_ptr<Zev80uiModule> module;
};

}  // namespace zev::oemui::testing
