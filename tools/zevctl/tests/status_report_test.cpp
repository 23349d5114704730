// zevctl's status report on a block like the simulator's: decoded text in each language,
// the JSON object, the invalid block and the raw form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "status_report.h"

namespace zevctl {
namespace {

using zev::comm::StatusBlock;

// Fills a zeroed block at fixed offsets: text fields, one state byte and error bits. Byte 0 being
// non-zero is what makes the block valid.
StatusBlock PaperOutAndJam() {
  StatusBlock b{};
  auto put = [&](size_t at, std::string_view s) { std::memcpy(b.data() + at, s.data(), s.size()); };
  put(0, "KorvaDelin");
  put(32, "ZV2500001");
  put(64, "2025");
  // The zero after the single digit shows up as a space in the "2025/4 /01" expected below.
  put(68, "4");  // one digit, then the field's zero
  put(70, "01");
  put(88, "1.00");
  put(96, "02:00:00:AA:BB:01");
  put(120, "02:00:00:AA:BB:02");
  // This byte comes out as state_flags 1 in the JSON test.
  b[160] = 0x01;
  b[163] = 0x09;  // errors 16 (paper out) and 19 (jam)
  return b;
}

// Every report in these tests must succeed and write nothing to err. Options are taken by value so
// that designated initialisers can be passed directly.
std::string Report(const StatusBlock& b, StatusReportOptions o) {
  std::ostringstream out, err;
  EXPECT_EQ(PrintStatusReport(b, o, out, err), kExitOk);
  EXPECT_EQ(err.str(), "");
  return out.str();
}

// Read top to bottom: the number of errors, the errors, the printer's data; nothing padded
// into columns.
TEST(StatusReport, TextFormInEachLanguage) {
  // The Japanese form is compared whole: the count, the two error sentences, then the six revision
  // lines with full-width colons and no padding.
  EXPECT_EQ(Report(PaperOutAndJam(), {.lang = "ja"}),
            "errors: 2\n"
            "用紙がセットされていません。\n"
            "紙詰りを検知しました。\n"
            "型番：KorvaDelin\n"
            "シリアル番号：ZV2500001\n"
            "製造年月：2025/4 /01\n"
            "ファームウェア Rev：1.00\n"
            "Wi-Fi MAC Address：02:00:00:AA:BB:01\n"
            "有線LAN MAC Address：02:00:00:AA:BB:02\n");
  const std::string zh = Report(PaperOutAndJam(), {.lang = "zh"});
  // rfind(text, 0) == 0 checks that the output starts with text.
  EXPECT_EQ(zh.rfind("errors: 2\n无纸\n检测出卡纸\n类型名称：KorvaDelin\n", 0), 0u) << zh;
  EXPECT_NE(zh.find("\n有线LAN MAC地址：02:00:00:AA:BB:02\n"), std::string::npos) << zh;
  const std::string en = Report(PaperOutAndJam(), {.lang = "en"});
  EXPECT_EQ(en.rfind("errors: 2\nPaper is not loaded.\nPaper jam was detected.\n", 0), 0u) << en;
  EXPECT_NE(en.find("\nManufacture date：2025/4 /01\n"), std::string::npos) << en;
  // With the error byte cleared, the count is 0 and the revision lines follow it directly.
  StatusBlock quiet = PaperOutAndJam();
  quiet[163] = 0;
  EXPECT_EQ(Report(quiet, {.lang = "en"}).rfind("errors: 0\nModel number：KorvaDelin\n", 0), 0u);
}

TEST(StatusReport, JsonObject) {
  // The comparison is made on parsed JSON, so key order and spacing do not matter here.
  const auto j = nlohmann::json::parse(Report(PaperOutAndJam(), {.json = true, .lang = "en"}));
  EXPECT_EQ(j, nlohmann::json::parse(R"({
    "valid": true, "model": "KorvaDelin", "serial": "ZV2500001", "manufactured": "2025/4 /01",
    "firmware": "1.00", "wifi_mac": "02:00:00:AA:BB:01", "wired_mac": "02:00:00:AA:BB:02",
    "state_flags": 1, "errors": [16, 19],
    "messages": ["Paper is not loaded.", "Paper jam was detected."]})"));
  const auto ja = nlohmann::json::parse(Report(PaperOutAndJam(), {.json = true, .lang = "ja"}));
  EXPECT_EQ(ja["messages"], nlohmann::json::parse(R"(["用紙がセットされていません。", "紙詰りを検知しました。"])"));
}

TEST(StatusReport, ErrorsListEveryBitMessagesOnlyTheShownOnes) {
  StatusBlock b = PaperOutAndJam();
  // Error numbers follow bit positions: 0x09 in byte 163 gave 16 and 19, so bit 6 of byte 163 is
  // 22 and bit 0 of byte 164 is 24.
  b[163] = 0x40;  // error 22: no message in any language
  b[164] = 0x01;  // error 24: "-"
  const auto j = nlohmann::json::parse(Report(b, {.json = true, .lang = "zh"}));
  EXPECT_EQ(j["errors"], nlohmann::json::parse("[22, 24]"));
  EXPECT_TRUE(j["messages"].empty());
}

// Clearing byte 0 alone makes the block invalid, even though every other field is unchanged.
TEST(StatusReport, InvalidBlockHasNoErrorsAndNoMessages) {
  StatusBlock b = PaperOutAndJam();
  b[0] = 0;
  EXPECT_EQ(Report(b, {.lang = "ja"}), "no status: the printer's reply is not valid\n");
  const auto j = nlohmann::json::parse(Report(b, {.json = true, .lang = "ja"}));
  EXPECT_EQ(j["valid"], false);
  EXPECT_TRUE(j["errors"].empty());
  EXPECT_TRUE(j["messages"].empty());
  EXPECT_TRUE(j["model"].is_null());
  EXPECT_TRUE(j["state_flags"].is_null());
}

TEST(StatusReport, PrinterBytesThatAreNoValidTextStillGiveValidJson) {
  StatusBlock b = PaperOutAndJam();
  // Bytes 1, 2 and 33 break the model and serial text. The test only asks that parsing succeed and
  // that the model's first character survive.
  b[1] = 0xFF;
  b[2] = 0x80;
  b[33] = 0xE3;  // a cut multi-byte sequence
  const std::string out = Report(b, {.json = true, .lang = "en"});
  nlohmann::json j;
  ASSERT_NO_THROW(j = nlohmann::json::parse(out)) << out;
  EXPECT_EQ(j["model"].get<std::string>().substr(0, 1), "K");
  EXPECT_EQ(j["errors"], nlohmann::json::parse("[16, 19]"));
}

TEST(StatusReport, RawStaysAndExcludesJson) {
  // 48 characters cover exactly the first line: sixteen two-digit bytes, fifteen spaces and a
  // newline.
  const std::string raw = Report(PaperOutAndJam(), {.raw = true, .json = false, .lang = {}});
  EXPECT_EQ(raw.substr(0, 48), "4B 6F 72 76 61 44 65 6C 69 6E 00 00 00 00 00 00\n");
  std::ostringstream out, err;
  EXPECT_EQ(PrintStatusReport(PaperOutAndJam(), {.raw = true, .json = true, .lang = {}}, out, err),
            kExitUsage);
  EXPECT_EQ(err.str(), "zevctl: --raw and --json exclude each other\n");
  err.str("");
  // out must stay empty, because neither refused call printed anything.
  EXPECT_EQ(PrintStatusReport(PaperOutAndJam(), {.lang = "de"}, out, err), kExitUsage);
  EXPECT_EQ(err.str(), "zevctl: unknown language 'de' (ja, zh or en)\n");
  EXPECT_TRUE(out.str().empty());
}

// Status fields come from the printer: a serial number holding terminal escapes must not
// reach the terminal as escapes (JSON escapes them by itself).
TEST(StatusReport, EscapesFromThePrinterNeverReachTheTerminal) {
  StatusBlock b = PaperOutAndJam();
  // Escape and bell bytes are written over the serial field. The text form must turn each into
  // '?', while the JSON form keeps them as escaped characters.
  const std::string_view hostile = "\x1b]0;owned\x07\x1b[2J";
  std::memcpy(b.data() + 32, hostile.data(), hostile.size());
  const std::string text = Report(b, {.lang = "en"});
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  EXPECT_NE(text.find("?]0;owned??[2J"), std::string::npos) << text;
  const auto j = nlohmann::json::parse(Report(b, {.json = true, .lang = "en"}));
  EXPECT_EQ(j["serial"].get<std::string>().substr(0, 4), "\x1b]0;");
}

TEST(StatusReport, CommandLineOptions) {
  auto parse = [](std::vector<std::string> args, StatusReportOptions& o) {
    CLI::App app;
    AddStatusReportOptions(&app, o);
    // CLI11's parse of a vector takes the arguments in reverse order, last one first.
    std::reverse(args.begin(), args.end());
    try {
      app.parse(args);
      return true;
    } catch (const CLI::ParseError&) {
      return false;
    }
  };
  StatusReportOptions o;
  EXPECT_TRUE(parse({"--json", "--lang", "zh"}, o));
  EXPECT_TRUE(o.json);
  EXPECT_EQ(o.lang, "zh");
  StatusReportOptions bad;
  EXPECT_FALSE(parse({"--lang", "de"}, bad));
  StatusReportOptions both;
  // The excludes link set in AddStatusReportOptions makes the parser refuse the two flags
  // together.
  EXPECT_FALSE(parse({"--raw", "--json"}, both));
}

}  // namespace
}  // namespace zevctl
