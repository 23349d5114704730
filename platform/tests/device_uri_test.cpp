/*
 * Checks ParseDeviceUri against one table of URIs and the port class, device path, baud rate, host
 * and port each should produce, with SCOPED_TRACE naming the URI of any failing case. The cases
 * show that scheme names match without regard to case and that a bad baud becomes 0 while a bad
 * checked port becomes -1. An unknown or malformed scheme falls back to LAN with every other field
 * empty.
 */
#include "zev/platform/device_uri.h"

#include <gtest/gtest.h>

#include "zev/platform/text.h"

namespace zev::platform {
namespace {

TEST(DeviceUri, OneTableForKindDeviceAndHost) {
  struct Case {
    const char16_t* uri;
    PortClass port_class;
    const char16_t* device;
    // 0 when missing, non-numeric or too large, as with baud=96x0 and the twenty-digit value.
    long baud;
    const char16_t* host;
    // 0 when absent; -1 marks a port for the product's own scheme that is present but refused:
    // empty, 0, above 65535, non-numeric, negative, or followed by more text.
    long port;
  } cases[] = {
      {u"serial:/dev/ttyS0?baud=9600", PortClass::COM, u"/dev/ttyS0", 9600, u"", 0},
      {u"serial:/dev/ttyS0?baud=9600+bits=8", PortClass::COM, u"/dev/ttyS0", 9600, u"", 0},
      {u"serial:/dev/ttyS0?bits=8&baud=115200", PortClass::COM, u"/dev/ttyS0", 115200, u"", 0},
      {u"serial:/dev/ttyS0?baud=96x0", PortClass::COM, u"/dev/ttyS0", 0, u"", 0},
      {u"serial:/dev/ttyS0?baud=99999999999999999999", PortClass::COM, u"/dev/ttyS0", 0, u"", 0},
      {u"SERIAL:/dev/ttyUSB0", PortClass::COM, u"/dev/ttyUSB0", 0, u"", 0},
      {u"serial:///tmp/zev-link", PortClass::COM, u"/tmp/zev-link", 0, u"", 0},
      {u"serial:", PortClass::COM, u"", 0, u"", 0},
      {u"parallel:/dev/lp0", PortClass::LPT, u"/dev/lp0", 0, u"", 0},
      {u"parallel:/dev/usb/lp0", PortClass::LPT, u"/dev/usb/lp0", 0, u"", 0},
      {u"file:///tmp/out", PortClass::File, u"", 0, u"", 0},
      {u"socket://192.168.0.20", PortClass::LAN, u"", 0, u"192.168.0.20", 0},
      {u"socket://192.168.0.20:9100", PortClass::LAN, u"", 0, u"192.168.0.20", 9100},
      {u"socket://10.0.0.5:9100/?waiteof=false", PortClass::LAN, u"", 0, u"10.0.0.5", 9100},
      {u"socket://printer.local", PortClass::LAN, u"", 0, u"printer.local", 0},
      {u"socket://[fe80::1]:9100", PortClass::LAN, u"", 0, u"fe80::1", 9100},
      {u"socket://[fe80::1", PortClass::LAN, u"", 0, u"", 0},
      {u"socket://", PortClass::LAN, u"", 0, u"", 0},
      {u"socket:///x", PortClass::LAN, u"", 0, u"", 0},
      {u"socket:192.168.0.20", PortClass::LAN, u"", 0, u"", 0},
      {u"usb://KorvaDelin/Printer?serial=1", PortClass::LAN, u"", 0, u"", 0},
      {u"ipp://192.168.0.20/ipp", PortClass::LAN, u"", 0, u"", 0},
      {u"/dev/ttyS0", PortClass::LAN, u"", 0, u"", 0},  // no scheme at all
      {u":serial", PortClass::LAN, u"", 0, u"", 0},
      {u"", PortClass::LAN, u"", 0, u"", 0},
      {u"serialx:/dev/ttyS0", PortClass::LAN, u"", 0, u"", 0},
      {u"se rial:/dev/ttyS0", PortClass::LAN, u"", 0, u"", 0},
      // The product's own backend: the same address rule, its port checked.
      {u"korvadelin://192.168.0.20", PortClass::LAN, u"", 0, u"192.168.0.20", 0},
      {u"KorvaDelin://192.168.0.20:9101", PortClass::LAN, u"", 0, u"192.168.0.20", 9101},
      {u"korvadelin://printer.local:9100/", PortClass::LAN, u"", 0, u"printer.local", 9100},
      {u"korvadelin://[fe80::1]:65535", PortClass::LAN, u"", 0, u"fe80::1", 65535},
      {u"korvadelin://[fe80::1]9100", PortClass::LAN, u"", 0, u"fe80::1", -1},
      {u"korvadelin://192.168.0.20:", PortClass::LAN, u"", 0, u"192.168.0.20", -1},
      {u"korvadelin://192.168.0.20:0", PortClass::LAN, u"", 0, u"192.168.0.20", -1},
      {u"korvadelin://192.168.0.20:65536", PortClass::LAN, u"", 0, u"192.168.0.20", -1},
      {u"korvadelin://192.168.0.20:91x0", PortClass::LAN, u"", 0, u"192.168.0.20", -1},
      {u"korvadelin://192.168.0.20:-1", PortClass::LAN, u"", 0, u"192.168.0.20", -1},
      {u"korvadelin://192.168.0.20:9100:1", PortClass::LAN, u"", 0, u"192.168.0.20", -1},
      {u"korvadelin://:9100", PortClass::LAN, u"", 0, u"", 0},
      {u"korvadelin:192.168.0.20", PortClass::LAN, u"", 0, u"", 0},
  };
  // Every field is checked even after a mismatch, since EXPECT_EQ does not stop the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.uri));
    // A bracketed IPv6 host comes back without its brackets, and one with no closing bracket gives
    // no host.
    const DeviceUri got = ParseDeviceUri(c.uri);
    EXPECT_EQ(got.port_class, c.port_class);
    EXPECT_EQ(got.device, c.device);
    EXPECT_EQ(got.baud, c.baud);
    EXPECT_EQ(got.host, c.host);
    EXPECT_EQ(got.port, c.port);
  }
}

}  // namespace
}  // namespace zev::platform
