// The one formatter of the system: the wsprintfW / C subset the messages use.
//   %[-][#][0][width][.precision][h|l|I64]type   types: c C d i u x X s S %
// %s takes text of the format's own width, %S (and %hs / %ls) the other width; text
// arguments are views and stop at the first zero, so a fixed field is never read past.
// Output is cut at the capacity (wsprintfW's 1024 characters, terminator included).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zev::comm {

class FormatArg {
 public:
  enum class Kind { Int, UInt, Wide, Narrow };
  FormatArg(int v) : kind_(Kind::Int), i_(v) {}
  FormatArg(long v) : kind_(Kind::Int), i_(v) {}
  FormatArg(long long v) : kind_(Kind::Int), i_(v) {}
  FormatArg(unsigned v) : kind_(Kind::UInt), u_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::UInt), u_(v) {}
  FormatArg(unsigned long long v) : kind_(Kind::UInt), u_(v) {}
  FormatArg(std::u16string_view v) : kind_(Kind::Wide), w_(v) {}
  FormatArg(const std::u16string& v) : kind_(Kind::Wide), w_(v) {}
  FormatArg(const char16_t* v) : kind_(Kind::Wide), w_(v ? v : u"(null)") {}
  FormatArg(std::string_view v) : kind_(Kind::Narrow), n_(v) {}
  FormatArg(const std::string& v) : kind_(Kind::Narrow), n_(v) {}
  FormatArg(const char* v) : kind_(Kind::Narrow), n_(v ? v : "(null)") {}

  Kind kind() const { return kind_; }
  long long AsInt() const { return kind_ == Kind::UInt ? static_cast<long long>(u_) : i_; }
  unsigned long long AsUInt() const {
    return kind_ == Kind::Int ? static_cast<unsigned long long>(i_) : u_;
  }
  std::u16string_view wide() const { return w_; }
  std::string_view narrow() const { return n_; }

 private:
  Kind kind_;
  long long i_ = 0;
  unsigned long long u_ = 0;
  std::u16string_view w_;
  std::string_view n_;
};

inline constexpr size_t kWsprintfCapacity = 1024;

// Formats into at most capacity - 1 characters (room for the terminator).
std::u16string FormatW(std::u16string_view fmt, std::initializer_list<FormatArg> args,
                       size_t capacity = kWsprintfCapacity);
std::string FormatA(std::string_view fmt, std::initializer_list<FormatArg> args,
                    size_t capacity = kWsprintfCapacity);

}  // namespace zev::comm
