// Any format string with any four arguments and any capacity: the output never exceeds the
// capacity, work stays in proportion to it (a huge width or precision included), and the
// narrow and wide formatters agree on plain ASCII.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zev/comm/format.h"
#include "zev/platform/text.h"

namespace {

struct Arg {
  int kind = 0;  // 0 int, 1 unsigned, 2 long long, 3 narrow text, 4 wide text
  long long number = 0;
  std::string narrow;
  std::u16string wide;

  zev::comm::FormatArg Make() const {
    switch (kind) {
      case 0: return static_cast<int>(number);
      case 1: return static_cast<unsigned>(number);
      case 2: return number;
      case 3: return std::string_view(narrow);
      default: return std::u16string_view(wide);
    }
  }
};

bool Ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t capacity = in.ConsumeIntegralInRange<size_t>(0, 4096);
  Arg args[4];
  bool plain = true;  // only ASCII text and small numbers: both forms must agree
  for (Arg& a : args) {
    a.kind = in.ConsumeIntegralInRange(0, 4);
    if (a.kind <= 2) {
      a.number = in.ConsumeIntegral<long long>();
      plain = plain && a.number >= 0 && a.number < 0x80;
    } else {
      a.narrow = in.ConsumeRandomLengthString(64);
      a.wide = zev::platform::Utf8ToUtf16(a.narrow);
      plain = plain && Ascii(a.narrow);
    }
  }
  const std::string fmt = in.ConsumeRemainingBytesAsString();
  plain = plain && Ascii(fmt);

  const std::string narrow =
      zev::comm::FormatA(fmt, {args[0].Make(), args[1].Make(), args[2].Make(), args[3].Make()}, capacity);
  const std::u16string wfmt = zev::platform::Utf8ToUtf16(fmt);
  const std::u16string wide =
      zev::comm::FormatW(wfmt, {args[0].Make(), args[1].Make(), args[2].Make(), args[3].Make()}, capacity);
  const size_t limit = capacity > 0 ? capacity - 1 : 0;
  if (narrow.size() > limit || wide.size() > limit) __builtin_trap();
  if (plain && zev::platform::Utf8ToUtf16(narrow) != wide) __builtin_trap();
  return 0;
}
