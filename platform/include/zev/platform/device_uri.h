// Device URIs of print queues, as CUPS names them: one table maps a scheme to the kind of port
// it names and to where its address stands. Discovery classifies queues with it and the local
// port opens its device through it, so the two can never read a URI differently.
#pragma once
#include <string>
#include <string_view>

namespace zev::platform {

// The kinds of port a queue can print to; File ports are never talked to.
enum class PortClass { File, COM, LPT, LAN };

struct DeviceUri {
  PortClass port_class = PortClass::LAN;
  std::u16string scheme;  // lower case; empty when the text has no valid scheme
  std::u16string device;  // serial: and parallel: the character device's path
  std::u16string host;    // socket:// and korvadelin://: the host (an IPv6 literal without brackets)
  long baud = 0;          // serial:PATH?baud=N; 0 leaves the line speed as it is
  // socket:// and korvadelin://: the port after the host; 0 when none is given, -1 when the
  // text there is not a port number (1..65535).
  long port = 0;
};

//   scheme       port kind  address
//   serial:      COM        device path, options after '?' (baud=N)
//   parallel:    LPT        device path
//   file:        FILE       -
//   socket:      LAN        //HOST[:PORT][/...]
//   korvadelin:  LAN        //HOST[:PORT][/...]   (the product's own CUPS backend)
//   any other    LAN        -
DeviceUri ParseDeviceUri(std::u16string_view uri);

}  // namespace zev::platform
