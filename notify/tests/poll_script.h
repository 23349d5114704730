// Polls as tests describe them, the table of the balloon rule that both the poll's own test
// and the tray window's test run, and a network printer that answers as a poll step says.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "zev/comm/dispatch.h"
#include "zev/comm/protocol.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_spooler.h"

namespace zev::notify {

struct PollStep {
  bool ok = true;               // the status request works
  uint8_t state_flags = 0x01;   // StateFlags
  std::vector<int> errors;      // error numbers set
  std::optional<uint16_t> announce = std::nullopt;  // the balloon's message id, if any
  bool valid = true;            // byte 0 of the block set
};

// A poll whose request fails (the printer is off or unplugged).
inline PollStep Failed() { return PollStep{false, 0, {}}; }

struct PollCase {
  const char* name;
  std::vector<PollStep> steps;
};

// A status block with the step's state and errors and a full set of revision fields.
inline comm::StatusBlock MakeBlock(const PollStep& s) {
  comm::StatusBlock b{};
  auto put = [&](size_t at, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) b[at + i] = static_cast<uint8_t>(text[i]);
  };
  if (s.valid) put(0, "KorvaDelin");
  put(32, "ZV2500001");
  put(64, "2025");
  put(68, "04");
  put(70, "01");
  put(88, "1.00");
  put(96, "00:1B:63:84:45:E6");
  put(120, "00:1B:63:84:45:E7");
  b[160] = s.state_flags;
  for (int e : s.errors) b[161 + static_cast<size_t>(e / 8)] |= static_cast<uint8_t>(1u << (e % 8));
  return b;
}

// The printer behind the fake sockets answers as `s` says from now on: no connection when
// the request is to fail, else the step's block.
inline void Answer(platform::testing::FakeSockets& sockets, const PollStep& s) {
  sockets.fail_connect = !s.ok;
  const comm::StatusBlock b = MakeBlock(s);
  sockets.reply.assign(b.begin(), b.end());
}

// The fakes behind one notifier's dispatcher, with the printer's network queue in the
// spooler.
struct FakeNotifierPlatform {
  platform::testing::FakeEventLog log;
  platform::testing::FakeSystem system;
  platform::testing::FakeSockets sockets;
  platform::testing::FakeSpooler spooler;
  platform::testing::FakeLocalPort local;

  FakeNotifierPlatform() {
    spooler.AddQueue(u"KorvaDelin", u"IP_192.168.10.50");
    spooler.SetHostName(u"IP_192.168.10.50", u"192.168.10.50");
    Answer(sockets, {true, 0x01, {}});
  }
  comm::CommPlatform comm() { return comm::CommPlatform{log, system, sockets, spooler, local}; }
};

inline std::vector<PollCase> BalloonCases() {
  return {
      {"paper-out and a jam together: the jam, and paper-out never later",
       {{true, 0x01, {16, 19}, 223}, {true, 0x01, {16, 19}}, {true, 0x01, {16}}, {true, 0x01, {16}}}},
      {"paper-out alone", {{true, 0x01, {16}, 220}, {true, 0x01, {16}}}},
      {"a repeated error once", {{true, 0x01, {8}, 210}, {true, 0x01, {8}}, {true, 0x01, {8}}}},
      {"an error that clears and returns is announced again",
       {{true, 0x01, {12}, 214}, {true, 0x01, {}}, {true, 0x01, {12}, 214}}},
      {"a failed poll, then the last non-paper-out error still set",
       {{true, 0x01, {1, 16, 17}, 221}, Failed(), {true, 0x01, {1, 16, 17}, 221}}},
      {"a failed poll with only paper-out left", {{true, 0x01, {16, 32}, 240}, Failed(), {true, 0x01, {16}, 220}}},
      {"errors 2, 3, 7, 21 and 23 never",
       {{true, 0x01, {2, 3, 7, 21, 23}}, {true, 0x01, {2, 3, 7, 21, 23, 36}, 244}}},
      {"a state that does not count changes nothing",
       {{true, 0x02, {19}}, {true, 0x00, {19}}, {true, 0x01, {19}, 223}, {true, 0x02, {}}, {true, 0x01, {19}}}},
      {"the last new error in bit order wins", {{true, 0x01, {0, 36, 15}, 244}}},
      {"two jam bits give the later one", {{true, 0x01, {19, 20}, 224}}},
      {"a new error beside an old one", {{true, 0x01, {17}, 221}, {true, 0x01, {17, 18}, 222}}},
      {"an invalid block counts for nothing",
       {{true, 0x01, {19}, std::nullopt, false}, {true, 0x01, {19}, 223}}},
      {"any state bit but bit 1 counts", {{true, 0x04, {0}, 200}, {true, 0xFF, {1}, 201}}},
  };
}

}  // namespace zev::notify
