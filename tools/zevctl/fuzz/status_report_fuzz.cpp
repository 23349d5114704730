// Any status reply as zevctl shows it: the text report in the three languages is valid UTF-8
// with no control character but the line ends (nothing from the printer reaches the terminal
// as a control sequence), the JSON report parses and has every key, and the raw report is 16
// lines of 16 bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "status_report.h"

namespace {

bool ValidUtf8(const std::string& s) {
  try {
    (void)nlohmann::json(s).dump();  // refuses ill-formed UTF-8
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zev::comm::StatusBlock block{};
  if (size > 0) std::memcpy(block.data(), data, std::min(size, block.size()));

  for (const char* lang : {"ja", "zh", "en"}) {
    std::ostringstream text, err;
    if (zevctl::PrintStatusReport(block, {.lang = lang}, text, err) != zevctl::kExitOk) __builtin_trap();
    if (!ValidUtf8(text.str())) __builtin_trap();
    for (unsigned char c : text.str())
      if ((c < 0x20 && c != '\n') || c == 0x7F) __builtin_trap();

    std::ostringstream json;
    if (zevctl::PrintStatusReport(block, {.json = true, .lang = lang}, json, err) != zevctl::kExitOk)
      __builtin_trap();
    const auto j = nlohmann::json::parse(json.str(), nullptr, false);
    if (j.is_discarded() || j.size() != 10 || j["valid"] != (block[0] != 0)) __builtin_trap();
  }

  std::ostringstream raw, err;
  if (zevctl::PrintStatusReport(block, {.raw = true}, raw, err) != zevctl::kExitOk) __builtin_trap();
  const std::string r = raw.str();
  if (r.size() != 16 * (16 * 3) || std::count(r.begin(), r.end(), '\n') != 16) __builtin_trap();
  return 0;
}
