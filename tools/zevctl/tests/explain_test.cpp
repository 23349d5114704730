// Failures in words for people: each closing trace text of the transports becomes a sentence
// that names the address, queue or port and the system's words, and keeps the trace text.
#include "explain.h"

#include <gtest/gtest.h>

#include "zev/comm/diag.h"

namespace zevctl {
namespace {

using namespace zev::comm;

// A fixed error-text lookup: 111 gets a readable sentence and every other number comes back as
// "error N". This lets the cases below tell the system's words apart from the fallback.
std::string ErrorText(int n) { return n == 111 ? "Connection refused" : "error " + std::to_string(n); }

// Wraps one closing text in the network transport's entry, address and leave lines. The
// explanation must take the address from the DIAG_DATA line and the reason from the line just
// before leave.
std::vector<TraceLine> Network(const std::u16string& closing, uint32_t id = DIAG_DETAIL) {
  return {{DIAG_ENTRY, u"EtherPortSendRecieve() entry."},
          {DIAG_DATA, u"IPAddress:127.0.0.31."},
          {id, closing},
          {DIAG_LEAVE, u"EtherPortSendRecieve() leave."}};
}

// Builds a local transport trace. The printer name and port lines come before tail, and the
// monitor shutdown and leave lines after it, so the failing line sits between them.
std::vector<TraceLine> Local(const std::vector<TraceLine>& tail) {
  std::vector<TraceLine> t = {{DIAG_ENTRY, u"LocalPortSendRecieve() entry."},
                              {DIAG_ENTRY, u"BidiComInisializeMonitor() entry."},
                              {DIAG_LEAVE, u"BidiComInisializeMonitor() leave."},
                              {DIAG_PRINTER, u"Name:KorvaDelin-serial"},
                              {DIAG_DETAIL, u"PortName:serial:/tmp/zev-serial"}};
  t.insert(t.end(), tail.begin(), tail.end());
  t.push_back({DIAG_ENTRY, u"BidiComTerminateMonitor() entry."});
  t.push_back({DIAG_LEAVE, u"BidiComTerminateMonitor() leave."});
  t.push_back({DIAG_LEAVE, u"LocalPortSendRecieve() leave."});
  return t;
}

TEST(ExplainFailure, NetworkTexts) {
  struct Case {
    std::u16string closing;
    std::string want;
  } cases[] = {
      {u"connect error:111.",
       "could not connect to 127.0.0.31 port 9100: Connection refused [connect error:111.]"},
      {u"Retry Over!", "the printer at 127.0.0.31 did not answer within 3 seconds [Retry Over!]"},
      {u" select(1) Timeout",
       "the printer at 127.0.0.31 did not take the command within 100 ms [select(1) Timeout]"},
      {u" send(1) error:104.",
       "sending the command to the printer at 127.0.0.31 failed: error 104 [send(1) error:104.]"},
      {u"socket error:24.", "no network connection could be created: error 24 [socket error:24.]"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExplainFailure(Network(c.closing), ErrorText), c.want);
}

// Local failures take the port and queue from the earlier Name and PortName lines. The Write:12:10
// detail is quoted into the partial-send sentence.
TEST(ExplainFailure, LocalTexts) {
  EXPECT_EQ(ExplainFailure(Local({{DIAG_ERROR, u"OpenPort() Error!"}}), ErrorText),
            "the port serial:/tmp/zev-serial of print queue \"KorvaDelin-serial\" could not be "
            "opened: it must name an existing serial, parallel or USB printer device "
            "[OpenPort() Error!]");
  EXPECT_EQ(ExplainFailure(Local({{DIAG_UI_ENTRY, u"ReadPort Start"},
                                  {DIAG_DETAIL, u"Read(2):256"},
                                  {DIAG_ERROR, u"Retry Over!"}}),
                           ErrorText),
            "the printer on port serial:/tmp/zev-serial of print queue \"KorvaDelin-serial\" did "
            "not answer in time [Retry Over!]");
  EXPECT_EQ(ExplainFailure(Local({{DIAG_DETAIL, u"Write:12:10"}, {DIAG_ERROR, u"Send Size  Error!"}}),
                           ErrorText),
            "the port serial:/tmp/zev-serial of print queue \"KorvaDelin-serial\" took only part "
            "of the command (12:10 bytes: asked:taken) [Send Size  Error!]");
}

// With no port line in the trace, the OpenPrinter error is read as a missing queue. The first
// error is quoted, not the later Module Initialize one.
TEST(ExplainFailure, TheMissingKorvaDelinQueueIsNamed) {
  const std::vector<TraceLine> trace = {
      {DIAG_ENTRY, u"PortSendRecieve() entry."},
      {DIAG_ENTRY, u"BidiComInisializeMonitor() entry."},
      {DIAG_ERROR, u"OpenPrinter() Error!"},
      {DIAG_ERROR, u"Module Initialize Error!"}};
  EXPECT_EQ(ExplainFailure(trace, ErrorText),
            "talking to a printer on a local port needs a print queue named \"KorvaDelin\", and "
            "there is none [OpenPrinter() Error!]");
}

// An empty trace has its own sentence, and an error text with no known pattern is returned as it
// stands, without brackets.
TEST(ExplainFailure, UnknownTextsPassUnchanged) {
  EXPECT_EQ(ExplainFailure({}, ErrorText), "no exchange took place");
  EXPECT_EQ(ExplainFailure({{DIAG_ERROR, u"Something new!"}}, ErrorText), "Something new!");
}

}  // namespace
}  // namespace zevctl
