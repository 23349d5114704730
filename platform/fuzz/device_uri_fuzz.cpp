// Any text as a queue's device URI: the port kind always follows the scheme's row of the table,
// the scheme is the URI's own in lower case, and the device path and host are pieces of the
// URI that only their schemes carry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zev/platform/device_uri.h"
#include "zev/platform/text.h"

namespace {

using zev::platform::PortClass;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string uri =
      zev::platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const zev::platform::DeviceUri d = zev::platform::ParseDeviceUri(uri);

  PortClass want = PortClass::LAN;
  if (d.scheme == u"serial") want = PortClass::COM;
  else if (d.scheme == u"parallel") want = PortClass::LPT;
  else if (d.scheme == u"file") want = PortClass::File;
  if (d.port_class != want) __builtin_trap();

  if (!d.scheme.empty()) {
    if (uri.size() <= d.scheme.size() || uri[d.scheme.size()] != u':') __builtin_trap();
    for (size_t i = 0; i < d.scheme.size(); ++i) {
      const char16_t c = d.scheme[i];
      const bool ok = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
                      c == u'-' || c == u'.';
      if (!ok || Lower(uri[i]) != c) __builtin_trap();
    }
  }
  const bool device_scheme = d.scheme == u"serial" || d.scheme == u"parallel";
  if (!d.device.empty() && (!device_scheme || uri.find(d.device) == std::u16string::npos ||
                            d.device.find(u'?') != std::u16string::npos))
    __builtin_trap();
  const bool host_scheme = d.scheme == u"socket" || d.scheme == u"korvadelin";
  if (!d.host.empty() && (!host_scheme || uri.find(d.host) == std::u16string::npos))
    __builtin_trap();
  if (d.port < -1 || d.port > 65535 || (d.port != 0 && d.host.empty())) __builtin_trap();
  if (d.baud < 0 || d.baud > 9999999 || (d.baud != 0 && !device_scheme)) __builtin_trap();
  return 0;
}
