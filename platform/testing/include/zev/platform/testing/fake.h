// Scripted stand-ins for the OS services, for tests on any platform.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zev/platform/eventlog.h"
#include "zev/platform/sockets.h"
#include "zev/platform/system.h"

namespace zev::platform::testing {

// A clock that only moves when someone sleeps or the test advances it.
class FakeSystem final : public System {
 public:
  void Sleep(uint32_t ms) override {
    sleeps.push_back(ms);
    tick += ms;
  }
  uint64_t TickMs() override { return tick; }
  LocalTime Now() override { return now; }
  std::optional<std::u16string> GetEnv(std::u16string_view name) override {
    auto it = env.find(std::u16string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  }
  std::u16string ModulePath() override { return module_path; }
  bool WideToAnsi(std::u16string_view text, std::string& out) override;
  // UTF-8 whatever the page; records the page asked for.
  std::optional<std::u16string> AnsiToWide(std::string_view text, AnsiCodePage page) override;
  int AppendToFile(std::u16string_view path, std::string_view bytes) override {
    if (append_error != 0) return append_error;
    files[std::u16string(path)] += bytes;
    return 0;
  }

  uint64_t tick = 0;
  LocalTime now{};
  std::vector<uint32_t> sleeps;
  std::map<std::u16string, std::u16string> env;
  std::u16string module_path = u"C:\\Program Files\\KorvaDelin\\test.exe";
  bool ansi_fails = false;
  std::vector<AnsiCodePage> code_pages;  // the page of every AnsiToWide, in order
  int append_error = 0;
  std::map<std::u16string, std::string> files;
};

// Records registry writes and reported events; each step can be made to fail.
class FakeEventLog final : public EventLog {
 public:
  struct Event {
    std::u16string source;
    uint16_t type;
    uint16_t category;
    uint32_t id;
    std::u16string text;
    std::string data;
  };
  struct Value {
    enum Kind { ExpandString, Dword } kind;
    std::u16string text;  // ExpandString: the characters without the terminator
    size_t bytes = 0;     // ExpandString: byte count handed to the call
    uint32_t dword = 0;
  };

  Handle RegCreateKey(std::u16string_view subkey) override;
  bool RegSetExpandString(Handle key, std::u16string_view name, const char16_t* data,
                          size_t bytes) override;
  bool RegSetDword(Handle key, std::u16string_view name, uint32_t value) override;
  void RegCloseKey(Handle key) override;
  Handle RegisterEventSource(std::u16string_view source) override;
  bool ReportEvent(Handle source, uint16_t type, uint16_t category, uint32_t id,
                   std::u16string_view text, const void* data, size_t data_size) override;
  void DeregisterEventSource(Handle source) override;

  bool fail_create_key = false;
  bool fail_register_source = false;
  int create_key_calls = 0;
  int open_sources = 0;  // registered and not yet deregistered
  std::map<std::u16string, std::map<std::u16string, Value>> registry;  // key -> values
  std::vector<Event> events;

  // Texts of the events with the given id, in order.
  std::vector<std::u16string> Texts(uint32_t id) const;

 private:
  std::vector<std::u16string> keys_;
  std::vector<std::u16string> sources_;
};

// Sockets whose every call answers from a script; unset answers succeed.
class FakeSockets final : public Sockets {
 public:
  bool Startup() override { ++startups; return !fail_startup; }
  void Cleanup() override { ++cleanups; }
  int LastError() override { return last_error; }
  Socket OpenTcp() override { return fail_socket ? kInvalid : 7; }
  bool ParseIPv4(const char* text, uint32_t* addr) override;
  int Connect(Socket, uint32_t addr, uint16_t port, uint32_t timeout_ms) override {
    connected_addr = addr;
    connected_port = port;
    connect_timeout = timeout_ms;
    return fail_connect || addr == 0 ? -1 : 0;
  }
  Wait WaitWritable(Socket, uint32_t) override { return Next(writable); }
  Wait WaitReadable(Socket, uint32_t) override { return Next(readable); }
  int Send(Socket, const void* data, int len) override;
  int Recv(Socket, void* data, int len) override;
  void ShutdownBoth(Socket) override { ++shutdowns; }
  void Close(Socket) override { ++closes; }
  Socket Listen(uint32_t, uint16_t) override { return kInvalid; }
  Socket Accept(Socket) override { return kInvalid; }
  void SetNoDelay(Socket) override {}

  bool fail_startup = false, fail_socket = false, fail_connect = false;
  int last_error = 10061;
  std::deque<Wait> writable, readable;  // empty: Ready
  int send_result = -2;                 // -2: the full length
  std::string reply;                    // what one Recv delivers (at most len bytes)
  int recv_result = -2;                 // -2: the reply's size
  std::string sent;
  uint32_t connected_addr = 0xFFFFFFFF, connect_timeout = 0;
  uint16_t connected_port = 0;
  int startups = 0, cleanups = 0, shutdowns = 0, closes = 0, recvs = 0;

 private:
  static Wait Next(std::deque<Wait>& q) {
    if (q.empty()) return Wait::Ready;
    const Wait w = q.front();
    q.pop_front();
    return w;
  }
};

}  // namespace zev::platform::testing
