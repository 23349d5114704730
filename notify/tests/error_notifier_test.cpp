// The balloon rule as a table of polls through the notifier's poll: what each poll
// announces, with the notifier's own Japanese texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zev/notify/error_notifier.h"
#include "zev/resources/strings.h"
#include "poll_script.h"

namespace zev::notify {
namespace {

std::optional<std::u16string> Japanese(uint32_t id) {
  return resources::BuiltinStrings(resources::Module::Notify).Load(id);
}

std::string Show(std::optional<uint16_t> id) { return id ? std::to_string(*id) : "none"; }

// Runs the polls through the notifier's poll against a printer that answers as each step
// says, and returns what each one announced. Every outcome is checked against its step: the
// request, the block's validity, and `on_valid` called exactly for a valid block.
std::vector<std::optional<uint16_t>> RunPolls(const PollCase& c,
                                              const comm::StringLoader& load = Japanese) {
  FakeNotifierPlatform fakes;
  comm::NotifyComm comm(fakes.comm());
  comm.GetPrinterName();
  ErrorNotifier n;
  std::vector<std::optional<uint16_t>> out;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const PollStep& s = c.steps[i];
    Answer(fakes.sockets, s);
    int on_valid = 0;
    const PollOutcome o = Poll(comm, n, load, [&] { ++on_valid; });
    EXPECT_EQ(o.request_ok, s.ok) << c.name << ", poll " << i + 1;
    EXPECT_EQ(o.valid, s.ok && s.valid) << c.name << ", poll " << i + 1;
    EXPECT_EQ(on_valid, o.valid ? 1 : 0) << c.name << ", poll " << i + 1;
    out.push_back(o.announce);
  }
  return out;
}

TEST(BalloonRule, Table) {
  for (const PollCase& c : BalloonCases()) {
    std::vector<std::optional<uint16_t>> want;
    for (const PollStep& s : c.steps) want.push_back(s.announce);
    const auto got = RunPolls(c);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(Show(got[i]), Show(want[i])) << c.name << ", poll " << i + 1;
  }
}

TEST(BalloonRule, FlagsClearedOnlyWhenTheBitIsSeenClearInACountingBlock) {
  ErrorNotifier n;
  const auto jam = MakeBlock({true, 0x01, {19}});
  EXPECT_EQ(n.Consider(jam, Japanese), 223);
  EXPECT_TRUE(n.notified(19));
  // A block whose state does not count leaves every flag as it is.
  EXPECT_FALSE(n.Consider(MakeBlock({true, 0x02, {}}), Japanese));
  EXPECT_TRUE(n.notified(19));
  EXPECT_FALSE(n.Consider(MakeBlock({true, 0x80, {}}), Japanese));
  EXPECT_FALSE(n.notified(19));
}

TEST(BalloonRule, AMessageThatDoesNotLoadIsConsideredButNeverShown) {
  const comm::StringLoader without_221 = [](uint32_t id) -> std::optional<std::u16string> {
    if (id == 221) return std::nullopt;
    return Japanese(id);
  };
  ErrorNotifier n;
  EXPECT_FALSE(n.Consider(MakeBlock({true, 0x01, {17}}), without_221));
  EXPECT_TRUE(n.notified(17));
  EXPECT_EQ(n.Consider(MakeBlock({true, 0x01, {16, 17}}), without_221), 220) << "paper-out alone is news";
}

}  // namespace
}  // namespace zev::notify
