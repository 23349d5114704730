/*
 * A wsprintf-style formatter that writes into either a narrow string or a UTF-16 string through
 * one template. Each conversion is parsed into a Spec holding the -, # and 0 flags, the width, the
 * precision and an h, l or I64 size. The conversion consumes the next FormatArg; Digits renders
 * numbers and EmitField pads the field. A string argument whose width differs from the output is
 * converted between UTF-8 and UTF-16. The Writer keeps the output one character below `capacity`,
 * like a C buffer that needs room for its terminator, and the main loop stops as soon as the
 * Writer is full.
 */
#include "zev/comm/format.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zev/platform/text.h"

namespace zev::comm {
namespace {

template <class CharT>
class Writer {
 public:
  // For example, capacity 5 keeps at most 4 characters. Both 0 and 1 keep none.
  explicit Writer(size_t capacity) : limit_(capacity > 0 ? capacity - 1 : 0) {}
  void Put(CharT c) {
    if (out_.size() < limit_) out_.push_back(c);
  }
  void Put(std::basic_string_view<CharT> s) {
    for (CharT c : s) Put(c);
  }
  bool Full() const { return out_.size() >= limit_; }
  std::basic_string<CharT> Take() { return std::move(out_); }

 private:
  size_t limit_;
  std::basic_string<CharT> out_;
};

template <class CharT>
std::basic_string<CharT> Widen(std::string_view s) {
  // Narrow text is taken as UTF-8 whenever it has to become UTF-16.
  if constexpr (sizeof(CharT) == 1) return std::basic_string<CharT>(s);
  else return platform::Utf8ToUtf16(s);
}

template <class CharT>
std::basic_string<CharT> Narrow(std::u16string_view s) {
  if constexpr (sizeof(CharT) == 2) return std::basic_string<CharT>(s);
  else return platform::Utf16ToUtf8(s);
}

template <class View>
View UpToZero(View v) {
  // A string argument ends at its first zero character, as a C string would.
  const auto z = v.find(typename View::value_type{0});
  return z == View::npos ? v : v.substr(0, z);
}

struct Spec {
  bool left = false, alt = false, zero = false;
  size_t width = 0;
  bool has_precision = false;
  size_t precision = 0;
  int size = 0;  // -1 h, 1 l, 2 I64
  char type = 0;
};

template <class CharT>
void Pad(Writer<CharT>& w, size_t n, CharT c) {
  for (size_t i = 0; i < n && !w.Full(); ++i) w.Put(c);
}

template <class CharT>
void EmitField(Writer<CharT>& w, const Spec& sp, std::basic_string_view<CharT> prefix,
               std::basic_string_view<CharT> body, bool numeric) {
  const size_t len = prefix.size() + body.size();
  // With width 5, sign "-" and digits "42", the field is "-42  " when left-aligned, "-0042" with
  // the 0 flag and "  -42" otherwise. The 0 flag applies to numbers only.
  const size_t pad = sp.width > len ? sp.width - len : 0;
  if (sp.left) {
    w.Put(prefix);
    w.Put(body);
    Pad<CharT>(w, pad, CharT(' '));
  } else if (sp.zero && numeric) {
    w.Put(prefix);
    Pad<CharT>(w, pad, CharT('0'));
    w.Put(body);
  } else {
    Pad<CharT>(w, pad, CharT(' '));
    w.Put(prefix);
    w.Put(body);
  }
}

template <class CharT>
std::basic_string<CharT> Digits(unsigned long long v, unsigned base, bool upper, const Spec& sp) {
  std::basic_string<CharT> s;
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Digits are put in front one at a time, so 255 in base 16 builds "f", then "ff".
  do {
    s.insert(s.begin(), CharT(digits[v % base]));
    v /= base;
  } while (v != 0);
  // Precision 0 turns the value 0 into an empty body. Otherwise precision pads with leading zeros,
  // so %.4d of 7 gives "0007".
  if (sp.has_precision) {
    if (sp.precision == 0 && s == std::basic_string<CharT>(1, CharT('0'))) s.clear();
    if (s.size() < sp.precision) s.insert(0, sp.precision - s.size(), CharT('0'));
  }
  return s;
}

template <class CharT>
std::basic_string<CharT> Format(std::basic_string_view<CharT> fmt,
                                std::initializer_list<FormatArg> args, size_t capacity) {
  Writer<CharT> w(capacity);
  auto next = args.begin();
  size_t i = 0;
  // Once the output is full, the rest of the format is not read and no more arguments are
  // consumed.
  while (i < fmt.size() && !w.Full()) {
    const CharT c = fmt[i++];
    if (c != CharT('%')) {
      w.Put(c);
      continue;
    }
    Spec sp;
    for (; i < fmt.size(); ++i) {
      if (fmt[i] == CharT('-')) sp.left = true;
      else if (fmt[i] == CharT('#')) sp.alt = true;
      else if (fmt[i] == CharT('0')) sp.zero = true;
      else break;
    }
    // Nothing beyond the capacity can show, so width and precision stop there: a huge
    // number neither overflows nor makes the field cost more than the output holds.
    auto number = [&](size_t& n) {
      const size_t cap = std::min<size_t>(capacity, SIZE_MAX / 16);
      for (; i < fmt.size() && fmt[i] >= CharT('0') && fmt[i] <= CharT('9'); ++i)
        n = n > cap / 10 ? cap : std::min(n * 10 + static_cast<size_t>(fmt[i] - CharT('0')), cap);
    };
    number(sp.width);
    if (i < fmt.size() && fmt[i] == CharT('.')) {
      sp.has_precision = true;
      ++i;
      number(sp.precision);
    }
    if (i < fmt.size() && fmt[i] == CharT('h')) sp.size = -1, ++i;
    else if (i < fmt.size() && fmt[i] == CharT('l')) sp.size = 1, ++i;
    else if (i + 2 < fmt.size() && fmt[i] == CharT('I') && fmt[i + 1] == CharT('6') &&
             fmt[i + 2] == CharT('4'))
      sp.size = 2, i += 3;
    // A format that ends inside a conversion drops it: a trailing "%" or "%5" prints nothing.
    if (i >= fmt.size()) break;
    sp.type = static_cast<char>(fmt[i++]);

    if (sp.type == '%') {
      w.Put(CharT('%'));
      continue;
    }
    const bool known = std::string_view("cCdiuxXsS").find(sp.type) != std::string_view::npos;
    if (!known) {  // like wsprintf: an unknown type prints itself
      w.Put(CharT(sp.type));
      continue;
    }
    if (next == args.end()) continue;  // a missing argument prints nothing rather than garbage
    const FormatArg& a = *next++;

    switch (sp.type) {
      case 'd':
      case 'i': {
        long long v = a.AsInt();
        // Without I64, a 64-bit value keeps only its low 32 bits, taken as signed: 0x1_0000_0005
        // prints 5.
        if (sp.size != 2) v = static_cast<int32_t>(v);  // wsprintf's %d is 32 bits
        const bool neg = v < 0;
        // Negating in unsigned arithmetic gives the magnitude even for the most negative value.
        const unsigned long long mag =
            neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        const std::basic_string<CharT> sign = neg ? std::basic_string<CharT>(1, CharT('-'))
                                                  : std::basic_string<CharT>();
        EmitField<CharT>(w, sp, sign, Digits<CharT>(mag, 10, false, sp), true);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned long long v = a.AsUInt();
        if (sp.size != 2) v &= 0xFFFFFFFFull;
        const unsigned base = sp.type == 'u' ? 10 : 16;
        std::basic_string<CharT> prefix;
        // "0x" or "0X" is added only for nonzero hex values with the # flag, so %#x of 255 gives
        // "0xff" and of 0 gives "0".
        if (sp.alt && base == 16 && v != 0) {
          prefix.push_back(CharT('0'));
          prefix.push_back(CharT(sp.type));
        }
        EmitField<CharT>(w, sp, prefix, Digits<CharT>(v, base, sp.type == 'X', sp), true);
        break;
      }
      case 'c':
      case 'C': {
        std::basic_string<CharT> s;
        // c and C are handled alike, and so are s and S: the argument's own kind decides the
        // conversion. A numeric argument for %c is cast straight to one output character.
        if (a.kind() == FormatArg::Kind::Wide) s = Narrow<CharT>(a.wide().substr(0, 1));
        else if (a.kind() == FormatArg::Kind::Narrow) s = Widen<CharT>(a.narrow().substr(0, 1));
        else s.push_back(static_cast<CharT>(a.AsUInt()));
        EmitField<CharT>(w, sp, {}, s, false);
        break;
      }
      default: {  // s, S
        // A numeric argument for %s or %S leaves `s` empty, so only the padding of the width is
        // printed.
        std::basic_string<CharT> s;
        if (a.kind() == FormatArg::Kind::Wide) s = Narrow<CharT>(UpToZero(a.wide()));
        else if (a.kind() == FormatArg::Kind::Narrow) s = Widen<CharT>(UpToZero(a.narrow()));
        // Precision cuts the converted text in output code units.
        if (sp.has_precision && s.size() > sp.precision) s.resize(sp.precision);
        EmitField<CharT>(w, sp, {}, s, false);
        break;
      }
    }
  }
  return w.Take();
}

}  // namespace

std::u16string FormatW(std::u16string_view fmt, std::initializer_list<FormatArg> args,
                       size_t capacity) {
  return Format<char16_t>(fmt, args, capacity);
}

std::string FormatA(std::string_view fmt, std::initializer_list<FormatArg> args, size_t capacity) {
  return Format<char>(fmt, args, capacity);
}

}  // namespace zev::comm
