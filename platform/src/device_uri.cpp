/*
 * Splits a CUPS-style device URI into its parts. The scheme is checked and lower-cased first, and
 * then the kSchemes table decides the port class and how the text after the colon is read. Serial
 * and parallel URIs give a device path and an optional baud rate. Socket-style URIs give a host
 * and port, and file gives only its class. A missing or invalid scheme, or one not in the table,
 * returns early, leaving the other fields at their DeviceUri defaults.
 */
#include "zev/platform/device_uri.h"


namespace zev::platform {
namespace {

enum class Address { None, DevicePath, SocketHost };

struct SchemeRule {
  std::u16string_view scheme;
  PortClass port_class;
  Address address;
};

// Matched by exact lower-case scheme; a scheme not listed here keeps the default port class and no
// address.
constexpr SchemeRule kSchemes[] = {
    {u"serial", PortClass::COM, Address::DevicePath},
    {u"parallel", PortClass::LPT, Address::DevicePath},
    {u"file", PortClass::File, Address::None},
    {u"socket", PortClass::LAN, Address::SocketHost},
    {u"korvadelin", PortClass::LAN, Address::SocketHost},
};

bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The scheme in lower case (schemes are case-insensitive), or empty without a valid one.
std::u16string Scheme(std::u16string_view uri) {
  const size_t colon = uri.find(u':');
  // A colon at index 0 means an empty scheme, so ":x" is rejected like text without any colon.
  if (colon == std::u16string_view::npos || colon == 0) return {};
  std::u16string s;
  for (char16_t c : uri.substr(0, colon)) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool ok = letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!ok) return {};
    // Adding 32 lower-cases ASCII letters only, e.g. 'S' (83) becomes 's' (115).
    s.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
  }
  return s;
}

// baud=N among the options ("baud=9600+bits=8", '&' separates as well); 0 when absent or
// not a plain number of a sensible size.
long Baud(std::u16string_view options) {
  while (!options.empty()) {
    const size_t end = options.find_first_of(u"+&");
    const std::u16string_view opt = options.substr(0, end);
    options = end == std::u16string_view::npos ? std::u16string_view{} : options.substr(end + 1);
    // "bits=8+baud=9600" skips bits=8 and returns 9600; only the first baud= option counts, even
    // when it is malformed.
    if (!StartsWith(opt, u"baud=")) continue;
    const std::u16string_view digits = opt.substr(5);
    // At most seven digits keeps the value below 10,000,000, so the sum cannot overflow long.
    if (digits.empty() || digits.size() > 7) return 0;
    long value = 0;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9') return 0;
      value = value * 10 + (c - u'0');
    }
    return value;
  }
  return 0;
}

void ReadDevicePath(std::u16string_view rest, DeviceUri& out) {
  if (StartsWith(rest, u"//")) rest.remove_prefix(2);  // serial:///dev/ttyS0 as serial:/dev/ttyS0
  // Without '?' the baud stays at its default.
  const size_t q = rest.find(u'?');
  out.device = std::u16string(rest.substr(0, q));
  if (q != std::u16string_view::npos) out.baud = Baud(rest.substr(q + 1));
}

// The text after the host's ':' as a port: 1..65535, else -1.
long Port(std::u16string_view digits) {
  // Five digits at most (99999) cannot overflow before the range check.
  if (digits.empty() || digits.size() > 5) return -1;
  long value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
  }
  return value >= 1 && value <= 65535 ? value : -1;
}

void ReadSocketHost(std::u16string_view rest, DeviceUri& out) {
  if (!StartsWith(rest, u"//")) return;
  rest.remove_prefix(2);
  rest = rest.substr(0, rest.find_first_of(u"/?#"));
  std::u16string_view after;  // what follows the host
  if (StartsWith(rest, u"[")) {  // an IPv6 literal keeps its own colons
    const size_t close = rest.find(u']');
    if (close == std::u16string_view::npos) return;
    out.host = std::u16string(rest.substr(1, close - 1));
    after = rest.substr(close + 1);
  } else {
    const size_t colon = rest.find(u':');
    out.host = std::u16string(rest.substr(0, colon));
    if (colon != std::u16string_view::npos) after = rest.substr(colon);
  }
  // A host with no ':' part leaves the port at its default; "host:" gives Port("") = -1, and
  // "[::1]x" gives -1.
  if (out.host.empty() || after.empty()) return;
  out.port = StartsWith(after, u":") ? Port(after.substr(1)) : -1;
}

}  // namespace

DeviceUri ParseDeviceUri(std::u16string_view uri) {
  DeviceUri out;
  out.scheme = Scheme(uri);
  if (out.scheme.empty()) return out;
  // Lower-casing keeps the length, so scheme.size() + 1 skips exactly the original scheme and its
  // colon.
  const std::u16string_view rest = uri.substr(out.scheme.size() + 1);
  for (const SchemeRule& rule : kSchemes) {
    if (rule.scheme != out.scheme) continue;
    out.port_class = rule.port_class;
    if (rule.address == Address::DevicePath) ReadDevicePath(rest, out);
    if (rule.address == Address::SocketHost) ReadSocketHost(rest, out);
    break;
  }
  return out;
}

}  // namespace zev::platform
