/*
 * Tests DiagLog against fake event log and system objects. The tests cover which event codes have
 * names, that the event source is registered once at construction, what each event carries, and
 * the line written by the file sink.
 */
#include "zev/comm/diag.h"

#include <gtest/gtest.h>

#include "zev/platform/testing/fake.h"

namespace zev::comm {
namespace {

using platform::testing::FakeEventLog;
using platform::testing::FakeSystem;

// Registry key under which the source registers; the tests read EventMessageFile and
// TypesSupported from it.
constexpr char16_t kKey[] = u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\zazideva";

// The event codes are what event-log readers filter on; names cover whole ranges, and the
// codes between the ranges belong to nobody.
TEST(Diag, EventCodesAndTheirNames) {
  struct Case {
    uint32_t code;
    const char* name;  // nullptr: not an id of the system
  } cases[] = {
      {100, "DIAG_ENTRY"},      {101, nullptr},           {110, "DIAG_LEAVE"},
      {111, "DIAG_ERROR_LEAVE"}, {120, "DIAG_DATA"},      {121, "DIAG_DEVMODE"},
      {150, "DIAG_GETINFO"},    {200, "DIAG_UI_ENTRY"},   {201, "DIAG_UI_MESSAGE"},
      {207, "DIAG_UI_MESSAGE"}, {208, "DIAG_ITEM_LABEL"}, {209, nullptr},
      {210, "DIAG_UI_LEAVE"},   {220, "DIAG_CONFIG"},     {230, "DIAG_CALLBACK"},
      {231, "DIAG_CALLBACK"},   {232, nullptr},           {240, "DIAG_ERROR"},
      {250, "DIAG_DETAIL"},     {251, "DIAG_PORT_FILE"},  {254, "DIAG_PORT_LAN"},
      {255, nullptr},           {256, "DIAG_PRINTER"},    {999, "DIAG_EXCEPTION"},
      {0, nullptr},
  };
  for (const auto& c : cases) {
    // The severity bits 0x40000000 are added to each code; a bare code without them has no name.
    const char* name = DiagIdName(0x40000000u + c.code);
    if (c.name) EXPECT_STREQ(name, c.name) << c.code;
    else EXPECT_EQ(name, nullptr) << c.code;
  }
  EXPECT_EQ(DiagIdName(100), nullptr);  // without the severity bits
  EXPECT_EQ(DIAG_PRINTER, 0x40000100u);
  // DiagUiMessage adds its argument to the base value: 204 is 0xCC.
  EXPECT_EQ(DiagUiMessage(204), 0x400000CCu);
  EXPECT_EQ(DIAG_CALLBACK_2, 0x400000E7u);
}

TEST(Diag, FirstMessageRegistersSourceOnce) {
  FakeEventLog log;
  FakeSystem sys;
  sys.module_path = u"C:\\Windows\\System32\\spoolsv.exe";
  DiagLog diag(kSourceZev80ui, log, sys);
  // Registration happens in the constructor, before any message is written.
  EXPECT_TRUE(diag.diag_source_registered());

  diag.WriteDiagEvent(DIAG_ENTRY, u"one() entry.");
  diag.WriteDiagEvent(DIAG_LEAVE, u"one() leave.");
  diag.WriteDiagEventF(DIAG_PORT_COM, u"COM[%d] Port:%s  Name:%s", {1, u"COM3:", u"KorvaDelin"});

  EXPECT_EQ(log.create_key_calls, 1);
  const auto& values = log.registry.at(kKey);
  const auto& file = values.at(u"EventMessageFile");
  EXPECT_EQ(file.kind, FakeEventLog::Value::ExpandString);
  EXPECT_EQ(file.text, sys.module_path);
  // Size in bytes of the UTF-16 path plus its terminator, two bytes per unit.
  EXPECT_EQ(file.bytes, (sys.module_path.size() + 1) * 2);  // terminator counted
  EXPECT_EQ(values.at(u"TypesSupported").dword, 7u);

  ASSERT_EQ(log.events.size(), 3u);
  for (const auto& e : log.events) {
    EXPECT_EQ(e.source, u"zazideva");
    EXPECT_EQ(e.type, platform::EventLog::kInformationType);
    EXPECT_EQ(e.category, 0);
    EXPECT_TRUE(e.data.empty());
  }
  EXPECT_EQ(log.events[2].id, DIAG_PORT_COM);
  EXPECT_EQ(log.events[2].text, u"COM[1] Port:COM3:  Name:KorvaDelin");
  // The formatted text stays in format_buffer after the event has been written.
  EXPECT_EQ(diag.format_buffer(), log.events[2].text);
  EXPECT_EQ(log.open_sources, 0);  // every message deregisters its handle
}

TEST(Diag, FailedRegistrationIsNotRetriedAndMessagesStillFlow) {
  FakeEventLog log;
  FakeSystem sys;
  log.fail_create_key = true;
  DiagLog diag(kSourceNotify, log, sys);
  diag.WriteDiagEvent(DIAG_ENTRY, u"a");
  diag.WriteDiagEvent(DIAG_ENTRY, u"b");
  diag.ReportDiagException(u"x.cpp", 3);
  // Registration is attempted once only, even after three events.
  EXPECT_EQ(log.create_key_calls, 1);
  EXPECT_TRUE(log.registry.empty());
  EXPECT_EQ(log.Texts(DIAG_ENTRY), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(log.events.size(), 3u);
}

TEST(Diag, FailedSourceRegistrationDropsTheMessage) {
  FakeEventLog log;
  FakeSystem sys;
  log.fail_register_source = true;
  DiagLog diag(kSourceNavi, log, sys);
  diag.WriteDiagEvent(DIAG_ERROR, u"lost");
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(log.create_key_calls, 1);  // registration still happened once
}

TEST(Diag, ExceptionReportCarriesFileAndLineAsData) {
  FakeEventLog log;
  FakeSystem sys;
  DiagLog diag(kSourceZev80ui, log, sys);
  diag.ReportDiagException(u"intrface.cpp", 412);
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].id, DIAG_EXCEPTION);
  EXPECT_EQ(log.events[0].text, u"例外エラー発生");
  // The file and line go into the event's data as narrow text, not into the message.
  EXPECT_EQ(log.events[0].data, "File=intrface.cpp: Line=412");
}

TEST(Diag, RawDataIsAttachedWithoutTerminator) {
  FakeEventLog log;
  FakeSystem sys;
  DiagLog diag(kSourceZev80ui, log, sys);
  const std::string data = "abc";
  diag.WriteDiagEvent(DIAG_DATA, u"t", &data);
  EXPECT_EQ(log.events.at(0).data, "abc");
}

TEST(Diag, FileSinkLine) {
  FakeEventLog log;
  FakeSystem sys;
  sys.now = {2026, 3, 14, 9, 7, 3, 0};
  DiagLog diag(kSourceZev80ui, log, sys);
  diag.diag_file_path = u"/tmp/z.log";
  // Returns 0 on success and the append error code otherwise.
  EXPECT_EQ(diag.WriteDiagFile(5, u"abc"), 0);
  // The line is month/day, then the time, the id as three zero-padded digits, the text and CRLF.
  const std::u16string want = u"03/14 09:07:03 [005] abc\r\n";
  std::string bytes;
  // The file holds UTF-16 little-endian: for each unit, the low byte comes before the high byte.
  for (char16_t c : want) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  EXPECT_EQ(sys.files.at(u"/tmp/z.log"), bytes);

  sys.append_error = 13;
  EXPECT_EQ(diag.WriteDiagFile(5, u"abc"), 13);
}

}  // namespace
}  // namespace zev::comm
