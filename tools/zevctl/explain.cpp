/*
 * Turns the trace of one failed exchange into one sentence a person can read. ExplainFailure skips
 * the entry and leave lines at the end to find the closing text. It decides from the latest entry
 * lines before that text whether the network transport or the local-port transport wrote it. It
 * takes the address, queue and port from the latest matching lines before it and matches the
 * closing text against the known failures of that transport. It adds the trace text in brackets,
 * and an unknown text comes back as it stands.
 */
#include "explain.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "zev/platform/text.h"

namespace zevctl {
namespace {

using zev::platform::Utf16ToUtf8;

// True when s ends with `end`; the size test comes first so the offset never goes below zero.
bool EndsWith(std::u16string_view s, std::u16string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
bool StartsWith(std::u16string_view s, std::u16string_view start) {
  return s.size() >= start.size() && s.compare(0, start.size(), start) == 0;
}

// The number in "prefix%d." texts.
std::optional<int> Number(std::u16string_view text, std::u16string_view prefix) {
  // Example: text "connect error:10061." with prefix "connect error:" leaves "10061." here, then
  // "10061" once the trailing dot is dropped, and 10061 is returned.
  if (!StartsWith(text, prefix)) return std::nullopt;
  std::string digits = Utf16ToUtf8(text.substr(prefix.size()));
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
  // Nothing after the prefix gives no number, and more than 11 characters are refused before
  // strtol runs; 11 is the length of "-2147483648".
  if (digits.empty() || digits.size() > 11) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(digits.c_str(), &end, 10);
  // Any character strtol did not take, such as a letter after the digits, means there is no
  // number.
  if (*end != 0) return std::nullopt;
  return static_cast<int>(v);
}

// The value of the last "prefix..." line before position `before`, without the prefix and
// the given suffix.
std::string LastValue(const std::vector<TraceLine>& trace, size_t before, std::u16string_view prefix,
                      std::u16string_view suffix = {}) {
  // Counts down from before-1 to 0, so the latest matching line wins; before == 0 reads nothing
  // and returns the empty string.
  for (size_t i = before; i-- > 0;) {
    std::u16string_view t = trace[i].second;
    if (!StartsWith(t, prefix)) continue;
    t.remove_prefix(prefix.size());
    // The suffix is removed only when it is there, so a line without it is kept whole. Example:
    // "Name:Office" with prefix "Name:" gives "Office".
    if (!suffix.empty() && EndsWith(t, suffix)) t.remove_suffix(suffix.size());
    return Utf16ToUtf8(t);
  }
  return {};
}

// Position of the last line equal to `text` before `before`, or npos.
size_t Last(const std::vector<TraceLine>& trace, size_t before, std::u16string_view text) {
  // Needs an exact match of the whole text, unlike LastValue, which matches a prefix; it also
  // scans from the latest line backward.
  for (size_t i = before; i-- > 0;)
    if (trace[i].second == text) return i;
  return std::string::npos;
}

bool IsFrame(std::u16string_view t) {
  // Entry lines, leave lines and the init error marker carry no cause, so ExplainFailure skips
  // them to reach the line that does.
  return EndsWith(t, u"() entry.") || EndsWith(t, u"() leave.") || t == u"Module Initialize Error!";
}

}  // namespace

std::string ExplainFailure(const std::vector<TraceLine>& trace,
                           const std::function<std::string(int)>& error_text) {
  size_t at = trace.size();
  // Walks back over frame lines. When the trace is empty or holds only frame lines, the
  // post-decrement wraps at to npos and the next test returns.
  while (at-- > 0 && IsFrame(trace[at].second)) {
  }
  if (at == std::string::npos || at >= trace.size()) return "no exchange took place";
  const std::u16string& closing = trace[at].second;
  std::u16string trimmed = closing;
  while (!trimmed.empty() && trimmed.front() == u' ') trimmed.erase(trimmed.begin());
  // raw is the closing text without leading spaces. It goes in brackets after a matched sentence,
  // or is returned alone when nothing matches.
  const std::string raw = Utf16ToUtf8(trimmed);

  // Which transport wrote it: the latest entry line before it.
  const size_t ether = Last(trace, at, u"EtherPortSendRecieve() entry.");
  const size_t local = Last(trace, at, u"LocalPortSendRecieve() entry.");
  const size_t init = Last(trace, at, u"BidiComInisializeMonitor() entry.");
  const size_t init_left = Last(trace, at, u"BidiComInisializeMonitor() leave.");
  // after(a, b) holds when a exists and b either does not exist or comes earlier. Example: a local
  // entry at 3, an ether entry at 7 and no init entry make network true.
  const auto after = [](size_t a, size_t b) {
    return a != std::string::npos && (b == std::string::npos || a > b);
  };
  const bool network = after(ether, local) && after(ether, init);
  // True while the monitor initialization has an entry with no later leave; this tells the
  // OpenPrinter failure during initialization apart from the one for a named queue.
  const bool in_init = after(init, init_left);

  // The address line ends in a dot, which is stripped; an empty host makes the sentences say "the
  // printer".
  const std::string host = LastValue(trace, at, u"IPAddress:", u".");
  const std::string where = host.empty() ? "the printer" : "the printer at " + host;
  const std::string queue = LastValue(trace, at, u"Name:");
  const std::string port = LastValue(trace, at, u"PortName:");
  // Both forms begin with "the ", which the local "Retry Over!" sentence cuts off with substr(4).
  // Example: port COM1 gives "the printer on port COM1 did not answer in time".
  const std::string port_words =
      port.empty() ? "the printer's port" : "the port " + port + (queue.empty() ? "" : " of print queue \"" + queue + "\"");
  // Reads the error number after the given prefix in the closing text and asks error_text for its
  // words; a text with no readable number gives "unknown error".
  auto sys = [&](std::u16string_view prefix) -> std::string {
    const auto n = Number(trimmed, prefix);
    return n ? error_text(*n) : std::string("unknown error");
  };

  std::string sentence;
  const std::u16string_view t = trimmed;
  if (network) {
    if (t == u"WSAStartup Error") sentence = "the network library could not be started";
    else if (t == u"IPAddress Convert Error")
      sentence = "the address \"" + host + "\" could not be converted";
    else if (StartsWith(t, u"socket error:"))
      sentence = "no network connection could be created: " + sys(u"socket error:");
    else if (StartsWith(t, u"connect error:"))
      sentence = "could not connect to " + (host.empty() ? std::string("the printer") : host) +
                 " port 9100: " + sys(u"connect error:");
    else if (StartsWith(t, u"select(1) error:"))
      sentence = "the connection to " + where + " broke before the command went out: " +
                 sys(u"select(1) error:");
    else if (t == u"select(1) Timeout")
      sentence = where + " did not take the command within 100 ms";
    else if (StartsWith(t, u"send(1) error:"))
      sentence = "sending the command to " + where + " failed: " + sys(u"send(1) error:");
    else if (StartsWith(t, u"select(2) error:"))
      sentence = "waiting for the answer of " + where + " failed: " + sys(u"select(2) error:");
    else if (t == u"Retry Over!")
      sentence = where + " did not answer within 3 seconds";
  } else {
    // Any trace not judged to be network is read as a local-port failure, including one with no
    // transport entry line at all.
    if (t == u"LoadLibrary() Error!")
      sentence = "the spooler's local port monitor (localspl.dll) could not be loaded";
    else if (t == u"GetProcAddress() Error!")
      sentence = "the spooler's local port monitor offers no InitializePrintMonitor2";
    else if (t == u"OpenPrinter() Error!" && in_init)
      sentence = "talking to a printer on a local port needs a print queue named \"KorvaDelin\", "
                 "and there is none";
    else if (t == u"OpenPrinter() Error!")
      sentence = "the print queue \"" + queue + "\" could not be opened";
    else if (t == u"RegOpenKeyEx() Error!")
      sentence = "the registry key the local port monitor needs could not be opened";
    else if (t == u"InitializePrintMonitor2() Error!")
      sentence = "the spooler's local port monitor did not start";
    else if (t == u"GetPrinter() Error!")
      sentence = "the settings of print queue \"" + queue + "\" could not be read";
    else if (t == u"malloc() Error!")
      sentence = "there was not enough memory";
    else if (t == u"OpenPort() Error!")
      sentence = port_words + " could not be opened: it must name an existing serial, parallel "
                              "or USB printer device";
    else if (t == u"StartDocPort() Error!")
      sentence = port_words + " could not be opened for the exchange (is it in use, or "
                              "not a printer device?)";
    else if (t == u"WritePort() Error!")
      sentence = "writing the command to " + port_words + " failed";
    else if (t == u"Send Size  Error!")
      sentence = port_words + " took only part of the command (" +
                 LastValue(trace, at, u"Write:") + " bytes: asked:taken)";
    else if (t == u"ReadPort() Error!")
      sentence = "reading the answer from " + port_words + " failed";
    else if (t == u"Retry Over!")
      sentence = "the printer on " + port_words.substr(4) + " did not answer in time";
    else if (t == u"No Printer Name Error!")
      sentence = "no print queue on a local (serial or parallel) port was found";
  }
  // A closing text that no branch knows, or one that belongs to the other transport, comes back
  // unchanged.
  if (sentence.empty()) return raw;
  return sentence + " [" + raw + "]";
}

}  // namespace zevctl
