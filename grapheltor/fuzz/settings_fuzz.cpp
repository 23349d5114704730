// Any document as a settings file: reading, normalising, planning and validating must end in
// a status, never in a crash, a hang or undefined behaviour.
// An input that starts with byte 0x01 describes a long document in a few bytes, so that deep and
// wide files are reached: a 16-bit count n, then up to four parts A, B, C, D separated by 0x01
// bytes; the document is A, then B n times, then C, then D n times.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"
#include "settings.h"

namespace {

std::string Document(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  if (size < 3 || data[0] != 0x01) return raw;
  const std::size_t n = data[1] | data[2] << 8;
  std::vector<std::string> parts(1);
  for (std::size_t i = 3; i < size; ++i) {
    if (data[i] == 0x01 && parts.size() < 4) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  parts.resize(4);
  std::string doc = parts[0];
  // Up to a quarter of a megabyte: far deeper than the nesting bound, thousands of elements
  // wide, and still quick to read.
  constexpr std::size_t kLimit = std::size_t{1} << 17;
  for (std::size_t i = 0; i < n && doc.size() < kLimit; ++i) doc += parts[1];
  doc += parts[2];
  for (std::size_t i = 0; i < n && doc.size() < 2 * kLimit; ++i) doc += parts[3];
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grapheltor;
  const std::string document = Document(data, size);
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
