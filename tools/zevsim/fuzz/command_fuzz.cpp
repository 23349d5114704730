// Any bytes arriving in any pieces on one connection: every byte is taken exactly once, in
// order, as part of a command or of the unparsed rest; replies have the sizes of the command
// language; the unparsed rest never outgrows the longest command.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  zevsim::SimState state;
  state.wifi_slots = {{"ABC", 2, 3, 62}};
  zevsim::SimPrinter printer(state);
  std::string pending, sent, taken;
  size_t commands = 0;
  while (in.remaining_bytes() > 0) {
    const std::string piece = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(1, 64));
    sent += piece;
    const zevsim::FeedResult r = printer.Feed(pending, piece);
    size_t owed = 0;
    for (const auto& c : r.commands) {
      if (c.bytes.empty()) __builtin_trap();
      taken += c.bytes;
      owed += c.name == "status" || c.name == "wifi-scan" || c.name == "net-settings";
    }
    if (r.replies.size() != owed) __builtin_trap();
    for (const auto& reply : r.replies)
      if (reply.size() != 256 && reply.size() != 200 && reply.size() != 64) __builtin_trap();
    // "TRIP \e w S 999 " and its 999 bytes are the longest command.
    if (pending.size() > 15 + 999) __builtin_trap();
    commands += r.commands.size();
  }
  if (taken + pending != sent) __builtin_trap();
  if (printer.DropInput(pending)) ++commands;
  if (!pending.empty() || printer.ReceivedCount() != commands) __builtin_trap();
  if (printer.Received().size() > zevsim::SimPrinter::kHistoryLimit) __builtin_trap();
  return 0;
}
