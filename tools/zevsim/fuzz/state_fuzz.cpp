// Any text as a state file: it is either taken, and then prints and reads back to the same
// state, or refused with a StateError (a message naming the key) and nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zevsim::SimState state;
  try {
    state = zevsim::StateFromText(text);
  } catch (const zevsim::StateError& e) {
    if (*e.what() == '\0') __builtin_trap();
    return 0;
  }
  if (zevsim::StateFromJson(zevsim::StateToJson(state)) != state) __builtin_trap();
  if (zevsim::SimPrinter(state).StatusBlock().size() != 256) __builtin_trap();
  return 0;
}
