/*
 * Records what the code under test asks of the OS and answers from public fields the test sets
 * beforehand. Event log key and source handles are one-based positions in private name lists, so 0
 * means failure and no handle is reused. Sockets return a fixed reply and collect the bytes sent.
 */
#include "zev/platform/testing/fake.h"

#include <algorithm>
#include <cstring>

#include "zev/platform/text.h"

namespace zev::platform::testing {

bool FakeSystem::WideToAnsi(std::u16string_view text, std::string& out) {
  if (ansi_fails) return false;
  out = Utf16ToUtf8(text);
  return true;
}

std::optional<std::u16string> FakeSystem::AnsiToWide(std::string_view text, AnsiCodePage page) {
  code_pages.push_back(page);
  return Utf8ToUtf16(text);
}

EventLog::Handle FakeEventLog::RegCreateKey(std::u16string_view subkey) {
  ++create_key_calls;
  // Counted before the failure check, so create_key_calls includes failed attempts.
  if (fail_create_key) return 0;
  keys_.emplace_back(subkey);
  registry[std::u16string(subkey)];
  return keys_.size();
}

bool FakeEventLog::RegSetExpandString(Handle key, std::u16string_view name, const char16_t* data,
                                      size_t bytes) {
  Value v{Value::ExpandString, {}, bytes, 0};
  const size_t chars = bytes / 2;
  // Drops one trailing zero: the 8 bytes of u"abc" plus its terminator give 4 chars and the text
  // "abc".
  v.text.assign(data, chars > 0 && data[chars - 1] == 0 ? chars - 1 : chars);
  // at() throws for a handle RegCreateKey did not return, including 0.
  registry[keys_.at(key - 1)][std::u16string(name)] = v;
  return true;
}

bool FakeEventLog::RegSetDword(Handle key, std::u16string_view name, uint32_t value) {
  registry[keys_.at(key - 1)][std::u16string(name)] = Value{Value::Dword, {}, 4, value};
  return true;
}

void FakeEventLog::RegCloseKey(Handle) {}

EventLog::Handle FakeEventLog::RegisterEventSource(std::u16string_view source) {
  if (fail_register_source) return 0;
  ++open_sources;
  sources_.emplace_back(source);
  return sources_.size();
}

bool FakeEventLog::ReportEvent(Handle source, uint16_t type, uint16_t category, uint32_t id,
                               std::u16string_view text, const void* data, size_t data_size) {
  Event e{sources_.at(source - 1), type, category, id, std::u16string(text), {}};
  // With null data, data_size is ignored and data stays empty.
  if (data) e.data.assign(static_cast<const char*>(data), data_size);
  events.push_back(std::move(e));
  return true;
}

void FakeEventLog::DeregisterEventSource(Handle) { --open_sources; }

std::vector<std::u16string> FakeEventLog::Texts(uint32_t id) const {
  std::vector<std::u16string> out;
  for (const auto& e : events)
    if (e.id == id) out.push_back(e.text);
  return out;
}

bool FakeSockets::ParseIPv4(const char* text, uint32_t* addr) {
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 ||
      c > 255 || d > 255)
    return false;
  const unsigned char bytes[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                  static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
  std::memcpy(addr, bytes, 4);
  return true;
}

int FakeSockets::Send(Socket, const void* data, int len) {
  const int n = send_result == -2 ? len : send_result;
  if (n > 0) sent.append(static_cast<const char*>(data), static_cast<size_t>(n));
  return n;
}

int FakeSockets::Recv(Socket, void* data, int len) {
  ++recvs;
  // Scripted zero or negative results are returned as is. The reply is never consumed, so each
  // call delivers the same leading bytes: "OK\r\n" with len 2 gives "OK" every time.
  if (recv_result != -2 && recv_result <= 0) return recv_result;
  const size_t n = std::min(reply.size(), static_cast<size_t>(len));
  std::memcpy(data, reply.data(), n);
  return static_cast<int>(n);
}

}  // namespace zev::platform::testing
