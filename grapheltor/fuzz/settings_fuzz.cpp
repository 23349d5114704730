// Any document as a settings file: reading, normalising, planning and validating must end in
// a status, never in a crash, a hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plan.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grapheltor;
  const std::string document(reinterpret_cast<const char*>(data), size);
  for (int openFlags : {0, 1}) {
    ConverterSettings s;
    if (ParseSettings(document, openFlags, s) != 0) continue;
    CorrectionPlan plan;
    BuildPlan(s, plan);
    ValidateSettings(s, plan);
    for (const auto& [no, table] : s.tables) {
      for (int p = 0; p < 256; ++p) {
        std::uint8_t v = static_cast<std::uint8_t>(p);
        CorrectPixel(table, v);
      }
    }
  }
  return 0;
}
