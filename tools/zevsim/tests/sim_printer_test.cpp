/*
 * Checks the simulated printer without any device: the status block it builds from a SimState, and
 * how Feed frames commands. Feed takes a pending buffer that the caller keeps between calls,
 * returns the replies and commands of each call, and adds every command to a bounded history read
 * through Received. Further tests cover the SimState JSON round trip and its validation messages,
 * and the job triggers driven by TakeJobBytes against an injected clock. The last test covers the
 * one-line control commands, checking each answer and whether job data is held.
 */
#include "sim_printer.h"

#include <vector>

#include <gtest/gtest.h>

#include "zev/comm/protocol.h"

namespace zevsim {
namespace {

using zev::comm::kErrorClear;
using zev::comm::kStatusRequest;

// Error numbers map to bits: error n sets bit n % 8 of byte 161 + n / 8.
TEST(SimPrinter, StatusBlockLayout) {
  SimState s;
  s.model = std::string(40, 'M');  // wider than its field: cut at 32, no terminator
  s.serial = "SN1";
  s.year = "2024";
  s.month = "3";
  s.day = "14";
  s.firmware = "ABCDEFGH";
  s.state_flags = 0x02;
  // Traced: error 0 gives 0x01 at 161, errors 16 and 19 give 0x01 | 0x08 = 0x09 at 163, and error
  // 39 gives 0x80 at 165.
  s.errors = {0, 16, 19, 39};
  const std::string b = SimPrinter(s).StatusBlock();
  ASSERT_EQ(b.size(), 256u);
  // The serial begins at byte 32, right after the cut model, so the two fields run together.
  EXPECT_EQ(b.substr(0, 33), std::string(32, 'M') + "S");
  // Year "2024" at 64, month "3" zero-padded in a two-byte field, and day "14" from byte 70.
  EXPECT_EQ(b.substr(64, 8), std::string("20243\0" "14", 8));
  EXPECT_EQ(b.substr(88, 9), "ABCDEFGH0");  // the Wi-Fi MAC follows at once
  EXPECT_EQ(b[160], 0x02);
  EXPECT_EQ(static_cast<unsigned char>(b[161]), 0x01);
  EXPECT_EQ(static_cast<unsigned char>(b[163]), 0x09);
  EXPECT_EQ(static_cast<unsigned char>(b[165]), 0x80);
}

// `in` carries the unfinished first five bytes into the next call. That call completes the status
// request and takes an error clear and a second status, giving three commands but only two
// replies, so the error clear gets none.
TEST(SimPrinter, CommandsInPiecesAndBackToBack) {
  SimPrinter p;
  std::string in;
  const std::string status(kStatusRequest);
  EXPECT_TRUE(p.Feed(in, status.substr(0, 5)).replies.empty());
  EXPECT_EQ(p.Feed(in, status.substr(5) + std::string(kErrorClear) + status).replies.size(), 2u);
  const auto r = p.Received();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "status");
  EXPECT_EQ(r[1].name, "error-clear");
  EXPECT_EQ(r[1].bytes, kErrorClear);
}

// Errors 16 and 19 both sit in byte 163, so a zero there shows that both are cleared.
TEST(SimPrinter, ErrorClearClearsTheErrorBits) {
  SimState s;
  s.errors = {16, 19};
  SimPrinter p(s);
  std::string in;
  p.Feed(in, std::string(kErrorClear));
  EXPECT_EQ(p.StatusBlock()[163], 0);
}

// Print mode gives no reply, so the only sign that it was taken is the history. That entry appears
// only once the bytes after 300 complete the block.
TEST(SimPrinter, PrintModeWaitsForItsWholeBlock) {
  SimPrinter p;
  std::string in;
  const auto block = zev::comm::BuildPrintModeBlock(2);
  const std::string bytes(reinterpret_cast<const char*>(block.data()), block.size());
  EXPECT_TRUE(p.Feed(in, bytes.substr(0, 300)).replies.empty());
  EXPECT_TRUE(p.Received().empty());
  EXPECT_TRUE(p.Feed(in, bytes.substr(300)).replies.empty());  // no reply
  ASSERT_EQ(p.Received().size(), 1u);
  EXPECT_EQ(p.Received()[0].name, "print-mode");
  EXPECT_EQ(p.Received()[0].bytes, bytes);
}

// A settings command cut at 18 bytes waits in `in`; the remainder completes it and yields the
// 64-byte reply. A wired reset then gives no reply, and a scan request gives 200 bytes.
TEST(SimPrinter, NetworkCommandsAreFramedByTheirLength) {
  SimPrinter p;
  std::string in;
  const std::string cmd = *zev::comm::BuildNetSettingsCommand("1,0,abc");
  EXPECT_TRUE(p.Feed(in, cmd.substr(0, 18)).replies.empty());
  EXPECT_EQ(p.Feed(in, cmd.substr(18)).replies.at(0).size(), 64u);
  EXPECT_EQ(p.Feed(in, std::string(zev::comm::kNetResetWired)).replies.size(), 0u);
  EXPECT_EQ(p.Feed(in, std::string(zev::comm::kWifiScanRequest)).replies.at(0).size(), 200u);
  const auto r = p.Received();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "net-settings");
  EXPECT_EQ(r[1].name, "net-reset");
  EXPECT_EQ(r[2].name, "wifi-scan");
}

// The text before a known command is recorded as one "unknown" entry ahead of the status request.
TEST(SimPrinter, UnknownBytesAreRecordedAndDropped) {
  SimPrinter p;
  std::string in;
  EXPECT_TRUE(p.Feed(in, "HELLO").replies.empty());
  EXPECT_EQ(p.Feed(in, std::string(kStatusRequest)).replies.size(), 1u);
  EXPECT_EQ(p.Received().at(0).name, "unknown");
  EXPECT_EQ(p.Received().at(1).name, "status");
}

// Each case sends its pieces in turn on one buffer. The later check requires every byte to end up
// either in a taken command or still pending.
TEST(SimPrinter, GarbageIsOneUnknownCommandUpToTheNextTrip) {
  const std::string status(kStatusRequest);
  struct Case {
    std::vector<std::string> pieces;  // arriving one after the other on one connection
    std::vector<std::string> names;   // the commands taken, in order
    size_t replies;
  } cases[] = {
      {{"garbage" + status}, {"unknown", "status"}, 1},
      {{"xxTR", "IP \x1b S 256"}, {"unknown", "status"}, 1},  // a tail that may start a command waits
      {{"TRIP \x1b Q" + status + "zz"}, {"unknown", "status", "unknown"}, 1},
      {{"TRIP \x1b w S 0x1 " + status}, {"unknown", "status"}, 1},  // a bad length frames nothing
      {{std::string(5000, 'T')}, {"unknown"}, 0},
  };
  // A fresh printer and buffer per case keep the history and pending bytes of one case from
  // reaching the next.
  for (const auto& c : cases) {
    SimPrinter p;
    std::string in, all;
    std::vector<std::string> names;
    size_t replies = 0;
    for (const auto& piece : c.pieces) {
      // FeedResult.commands lists only the commands completed by this call, so names and bytes
      // gather across pieces.
      const FeedResult r = p.Feed(in, piece);
      for (const auto& cmd : r.commands) {
        names.push_back(cmd.name);
        all += cmd.bytes;
      }
      replies += r.replies.size();
    }
    EXPECT_EQ(names, c.names) << c.pieces[0];
    EXPECT_EQ(replies, c.replies) << c.pieces[0];
    std::string sent;
    for (const auto& piece : c.pieces) sent += piece;
    // Taken bytes plus what is still pending must equal all bytes sent. Dropping garbage or
    // framing it twice would break this.
    EXPECT_EQ(all + in, sent) << "no byte lost or taken twice: " << c.pieces[0];
  }
}

// 1001 commands overflow the history. Received keeps only the newest kHistoryLimit, ending with
// the error clear, while ReceivedCount still counts all 1001.
TEST(SimPrinter, HistoryKeepsTheLatestCommandsAndCountsAll) {
  SimPrinter p;
  std::string in;
  std::string many;
  for (int i = 0; i < 1000; ++i) many += kStatusRequest;
  EXPECT_EQ(p.Feed(in, many).replies.size(), 1000u);
  p.Feed(in, std::string(kErrorClear));
  const auto r = p.Received();
  EXPECT_EQ(r.size(), SimPrinter::kHistoryLimit);
  EXPECT_EQ(r.back().name, "error-clear");
  EXPECT_EQ(r.front().name, "status");
  EXPECT_EQ(p.ReceivedCount(), 1001u);
}

TEST(SimState, JsonRoundTripOfEveryKey) {
  SimState s;
  s.model = "X";
  s.serial = std::string(16, 'S');
  s.state_flags = 255;
  s.errors = {0, 16, 19, 39};
  // 256 bytes, of which all but the first three are zero.
  s.raw = std::string("\0AB", 3) + std::string(253, '\0');
  s.fault = {Fault::Split, 10, 40, 7, 3600000};
  s.job = {kMaxJobBytes, 0, 5};
  s.wifi_slots = {{"ABC", 2, 3, 62}, {std::string(32, 'L'), 0, 0, 0}};
  s.wifi_address = "";
  s.wired_address = "10.0.0.200";
  const nlohmann::json j = StateToJson(s);
  // raw_status prints as space-separated hex pairs, and the trailing zero bytes are not printed.
  EXPECT_EQ(j.at("raw_status"), "00 41 42");
  EXPECT_EQ(StateFromJson(j), s);
  // A default state survives the round trip too, so defaults need no special handling.
  EXPECT_EQ(StateFromJson(StateToJson(SimState{})), SimState{});
  // With no raw block set, raw_status is written as null.
  EXPECT_TRUE(StateToJson(SimState{}).at("raw_status").is_null());
  // Every key of the printed state is one a state file may hold, and the help names each.
  const std::string help = StateKeysHelp();
  // Top-level keys must appear in the help indented by two spaces and followed by a space. Nested
  // keys are listed as "fault.", "job." and "wifi_slots[]." paths.
  for (const auto& item : j.items()) EXPECT_NE(help.find("  " + item.key() + " "), std::string::npos) << item.key();
  for (const auto& item : j.at("fault").items())
    EXPECT_NE(help.find("fault." + item.key()), std::string::npos) << item.key();
  for (const auto& item : j.at("job").items())
    EXPECT_NE(help.find("job." + item.key()), std::string::npos) << item.key();
  // A default job has no drop trigger, written as null rather than a number.
  EXPECT_TRUE(StateToJson(SimState{}).at("job").at("drop_after").is_null());
  for (const auto& item : j.at("wifi_slots").at(0).items())
    EXPECT_NE(help.find("wifi_slots[]." + item.key()), std::string::npos) << item.key();

  // Whole-valued floats are accepted for integer keys: 5.0 becomes 5 and 1e3 becomes 1000.
  const auto whole = StateFromText(R"({"state_flags": 5.0, "fault": {"delay_ms": 1e3}})");
  EXPECT_EQ(whole.state_flags, 5);
  EXPECT_EQ(whole.fault.delay_ms, 1000u);
  // Hex parsing takes mixed case and whitespace, including a newline. The three pairs fill bytes 0
  // to 2, and the rest of the block is zero.
  const auto raw = StateFromText(R"({"raw_status": "4b6F\n 72"})");
  EXPECT_EQ(SimPrinter(raw).StatusBlock().substr(0, 4), std::string("Kor\0", 4));
}

// Each message only has to be a prefix of what(), so the lists of known keys after it may grow.
TEST(SimState, BadValuesAreRefusedNamingTheKey) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"modle": "X"})", "unknown key \"modle\" (known: model, serial,"},
      {R"({"a": 1, "b": 2})", "unknown keys \"a\", \"b\""},
      {R"({"fault": {"dlay_ms": 1}})", "fault: unknown key \"dlay_ms\" (known: mode, delay_ms,"},
      {R"({"state_flags": 300})", "state_flags: 300 is not a whole number from 0 to 255"},
      {R"({"state_flags": -1})", "state_flags: -1 is not a whole number from 0 to 255"},
      {R"({"state_flags": 1e34})", "state_flags: 1e+34 is not a whole number from 0 to 255"},
      {R"({"state_flags": 2.5})", "state_flags: 2.5 is not a whole number from 0 to 255"},
      {R"({"state_flags": "5"})", "state_flags: \"5\" is not a whole number from 0 to 255"},
      {R"({"state_flags": 18446744073709551615})", "state_flags: 18446744073709551615 is not"},
      {R"({"fault": {"delay_ms": -5}})", "fault.delay_ms: -5 is not a whole number from 0 to 3600000"},
      {R"({"fault": {"partial_bytes": 257}})", "fault.partial_bytes: 257 is not a whole number from 0 to 256"},
      {R"({"fault": {"mode": "sleepy"}})", "fault.mode: \"sleepy\" is not a fault mode"},
      {R"({"fault": 3})", "fault: expected an object, found number"},
      {R"({"errors": [16, 40]})", "errors[1]: 40 is not a whole number from 0 to 39"},
      {R"({"errors": 16})", "errors: expected a list, found number"},
      {R"({"model": 5})", "model: expected a text, found number"},
      {R"({"model": "123456789012345678901234567890123"})", "model: 33 bytes long; the field holds 32"},
      {R"({"raw_status": "0"})", "raw_status: \"0\" at byte 0 is not a pair of hex digits"},
      {R"({"raw_status": "41 zz"})", "raw_status: \"zz\" at byte 1 is not a pair of hex digits"},
      {R"({"raw_status": "4\u00e9"})", "raw_status: \"4"},
      {R"({"wifi_slots": [{"kind": 1}]})", "wifi_slots[0].ssid: missing"},
      {R"({"wifi_slots": [{"ssid": "A", "kind": 10}]})", "wifi_slots[0].kind: 10 is not a whole number from 0 to 9"},
      {R"({"wifi_slots": [{"ssid": "A", "sid": "B"}]})", "wifi_slots[0]: unknown key \"sid\""},
      {R"({"wifi_slots": [{"ssid": ""}]})", "wifi_slots[0].ssid: empty"},
      {R"({"wifi_slots": [{"ssid":"1"},{"ssid":"2"},{"ssid":"3"},{"ssid":"4"},{"ssid":"5"},{"ssid":"6"}]})",
       "wifi_slots: 6 networks; the printer reports at most 5"},
      {R"({"wifi_address": "192.168.1"})", "wifi_address: \"192.168.1\" is not a dotted IPv4 address"},
      {R"({"job": {"paper_out_after": -1}})", "job.paper_out_after: -1 is not a whole number from 0 to 1099511627776"},
      {R"({"job": {"paper_back_after_ms": 3600001}})", "job.paper_back_after_ms: 3600001 is not a whole number"},
      {R"({"job": {"drop": 5}})", "job: unknown key \"drop\" (known: paper_out_after, paper_back_after_ms, drop_after)"},
      {R"({"job": []})", "job: expected an object, found list"},
      {R"([1, 2])", "expected an object, found list"},
      {R"({"model": )", "not valid JSON: parse error at line 1, column 11"},
      {R"({"state_flags": 1e345})", "not valid JSON: number overflow parsing '1e345'"},
  };
  for (const auto& c : cases) {
    try {
      StateFromText(c.text);
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const StateError& e) {
      // rfind with position 0 matches only at the start, making this a prefix test.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.text << "\n  " << e.what();
    }
  }
  // 257 pairs are one byte more than the 256-byte block holds.
  std::string big = R"({"raw_status": ")";
  for (int i = 0; i < 257; ++i) big += "00 ";
  big += R"("})";
  EXPECT_THROW(StateFromText(big), StateError);
}

// A printer whose paper runs out part way through the print data and comes back by itself.
TEST(SimJobs, PaperOutAfterNBytesHoldsPrintDataUntilThePaperIsBack) {
  // The printer reads time only through the lambda below, so advancing `now` moves its clock
  // without sleeping.
  uint64_t now = 1000;
  SimState s;
  s.job.paper_out_after = 100;
  s.job.paper_back_after_ms = 500;
  SimPrinter p(s, [&] { return now; });
  std::vector<std::string> changes;
  p.on_change = [&](const std::string& c) { changes.push_back(c); };
  EXPECT_FALSE(p.HoldsJobData());
  EXPECT_EQ(p.TakeJobBytes(99), JobAction::Take);
  EXPECT_FALSE(p.HoldsJobData());
  // 99 + 1 reaches paper_out_after = 100 exactly, which is the byte that runs the paper out.
  EXPECT_EQ(p.TakeJobBytes(1), JobAction::Take);
  EXPECT_TRUE(p.HoldsJobData());
  const std::string block = p.StatusBlock();
  EXPECT_EQ(block[160], 1);     // the state byte reports an error
  EXPECT_EQ(block[163], 0x01);  // error 16, paper not loaded
  // At 499 ms the paper is still out; at 500 ms, equal to paper_back_after_ms, it is back.
  now += 499;
  EXPECT_TRUE(p.HoldsJobData());
  now += 1;
  EXPECT_FALSE(p.HoldsJobData());
  // Loading the paper again removes error 16 and the error state byte together.
  EXPECT_EQ(p.StatusBlock()[163], 0);
  EXPECT_EQ(p.StatusBlock()[160], 0);
  // Once per state: more data does not run the paper out again.
  p.TakeJobBytes(1000);
  EXPECT_FALSE(p.HoldsJobData());
  const std::vector<std::string> want = {"the paper ran out after 100 job bytes",
                                         "the paper is loaded again (after 500 ms)"};
  EXPECT_EQ(changes, want);
  // A state set again starts the triggers afresh.
  p.SetState(s);
  EXPECT_EQ(p.TakeJobBytes(100), JobAction::Take);
  EXPECT_TRUE(p.HoldsJobData());
}

// Bytes are counted over all TakeJobBytes calls: 9 are taken, then the chunk of 5 that crosses 10
// is dropped whole, and later chunks are taken again.
TEST(SimJobs, DropAfterNBytesOnceAndJobsAreNumberedInTheOrderTheyEnd) {
  SimState s;
  s.job.drop_after = 10;
  SimPrinter p(s);
  EXPECT_EQ(p.TakeJobBytes(9), JobAction::Take);
  EXPECT_EQ(p.TakeJobBytes(5), JobAction::Drop);
  EXPECT_EQ(p.TakeJobBytes(50), JobAction::Take);
  // Job numbers follow the order of EndJob calls, starting at 1.
  EXPECT_EQ(p.EndJob("abc", false).number, 1u);
  EXPECT_EQ(p.EndJob("abcdef", true).number, 2u);
  const auto jobs = p.Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].bytes, "abcdef");
  EXPECT_TRUE(jobs[1].complete);
  // 22 jobs end in all. Jobs keeps only the newest kJobHistoryLimit, while JobCount and the
  // numbers keep counting.
  for (int i = 0; i < 20; ++i) p.EndJob("x", true);
  EXPECT_EQ(p.Jobs().size(), SimPrinter::kJobHistoryLimit);
  EXPECT_EQ(p.Jobs().back().number, 22u);
  EXPECT_EQ(p.JobCount(), 22u);
}

// Cases run in order on one printer, so each answer shows the state left by the cases before it. A
// refused command leaves that state unchanged.
TEST(SimJobs, ControlCommands) {
  SimState s;
  s.state_flags = 2;  // a bit outside the error mask stays as it is
  SimPrinter p(s);
  struct Case {
    const char* line;
    const char* answer;
    bool holds;
  } cases[] = {
      {"status", "ok state_flags=2 errors=none jobs=0", false},
      {"paper-out\r\n", "ok state_flags=3 errors=16 jobs=0", true},
      {"paper-out", "ok state_flags=3 errors=16 jobs=0", true},
      {"errors 16 19", "ok state_flags=3 errors=16,19 jobs=0", true},
      {"paper-in", "ok state_flags=3 errors=19 jobs=0", true},
      {"clear", "ok state_flags=2 errors=none jobs=0", false},
      {"errors 19", "ok state_flags=3 errors=19 jobs=0", true},
      {"errors", "ok state_flags=2 errors=none jobs=0", false},
      {"state-flags 1", "ok state_flags=1 errors=none jobs=0", false},
      {"errors 40", "error: errors takes error numbers 0 to 39", false},
      {"errors x", "error: errors takes error numbers 0 to 39", false},
      {"state-flags", "error: state-flags takes one number from 0 to 255", false},
      {"state-flags 256", "error: state-flags takes one number from 0 to 255", false},
      {"jump", "error: unknown command \"jump\" (paper-out, paper-in, errors [N ...], state-flags N, clear, drop-after N, status)", false},
      {"drop-after x", "error: drop-after takes a number of job bytes from 0 to 1099511627776", false},
      {"drop-after 1099511627777", "error: drop-after takes a number of job bytes from 0 to 1099511627776", false},
      {"drop-after 20", "ok state_flags=1 errors=none jobs=0", false},
  };
  // In these cases job data is held exactly when the error list is non-empty, whatever state_flags
  // says.
  for (const Case& c : cases) {
    EXPECT_EQ(p.Control(c.line), c.answer) << c.line;
    EXPECT_EQ(p.HoldsJobData(), c.holds) << c.line;
  }
  // Counted from the command: the next 20 job bytes, once.
  EXPECT_EQ(p.TakeJobBytes(19), JobAction::Take);
  EXPECT_EQ(p.TakeJobBytes(1), JobAction::Drop);
  EXPECT_EQ(p.TakeJobBytes(100), JobAction::Take);
}

}  // namespace
}  // namespace zevsim
