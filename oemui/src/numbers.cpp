/*
 * Reads and writes decimal text without the C locale. Leading numbers are copied as ASCII into a
 * narrow string and parsed with std::from_chars. Fixed-point output comes from std::to_chars,
 * which FormatFixed uses for each %.Nf it fills.
 */
#include "numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zev::oemui {

double LeadingDecimal(std::u16string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  std::string s;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) s.push_back(static_cast<char>(t[i++]));
  size_t digits = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') { s.push_back(static_cast<char>(t[i++])); ++digits; }
  // A point takes its fraction digits: ".5" counts as a number, "5." keeps its point, and "."
  // alone leaves digits at 0.
  if (i < t.size() && t[i] == u'.') {
    size_t j = i + 1;
    std::string frac = ".";
    while (j < t.size() && t[j] >= u'0' && t[j] <= u'9') frac.push_back(static_cast<char>(t[j++]));
    if (frac.size() > 1 || digits > 0) {
      digits += frac.size() - 1;
      s += frac;
      i = j;
    }
  }
  if (digits == 0) return 0.0;
  // An exponent counts only with digits, so "1e" or "1e+" leaves s as "1".
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < t.size() && (t[j] == u'-' || t[j] == u'+')) exp.push_back(static_cast<char>(t[j++]));
    const size_t start = exp.size();
    while (j < t.size() && t[j] >= u'0' && t[j] <= u'9') exp.push_back(static_cast<char>(t[j++]));
    if (exp.size() > start) s += exp;
  }
  double v = 0.0;
  const char* b = s.data();
  // from_chars accepts no leading plus sign.
  if (*b == '+') ++b;
  const auto r = std::from_chars(b, s.data() + s.size(), v);
  // Out-of-range text such as "1e999" fails here and reads as 0.
  if (r.ec != std::errc() || !std::isfinite(v)) return 0.0;
  return v;
}

short LeadingShort(std::u16string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
  unsigned long long n = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') n = n * 10 + (t[i++] - u'0');
  // Negation and the cast reduce modulo 2^32, and the mask keeps the low 16 bits: "70000" gives
  // 4464, "40000" gives -25536 and "-1" gives -1.
  const unsigned v = static_cast<unsigned>(negative ? 0ull - n : n);
  return static_cast<short>(static_cast<unsigned short>(v & 0xFFFF));
}

std::u16string FixedText(double value, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::u16string(buf, r.ptr);
}

std::u16string FormatFixed(std::u16string_view f, std::initializer_list<double> values) {
  std::u16string out;
  auto next = values.begin();
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != u'%') {
      out.push_back(f[i]);
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    size_t j = i + 1;
    // A bare %f prints six decimals, as printf does.
    int decimals = 6;
    if (j < f.size() && f[j] == u'.') {
      decimals = 0;
      ++j;
      while (j < f.size() && f[j] >= u'0' && f[j] <= u'9') decimals = decimals * 10 + (f[j++] - u'0');
    }
    if (j < f.size() && f[j] == u'f' && next != values.end()) {
      out += FixedText(*next++, decimals);
      i = j;
    } else {
      // Widths such as "%5.1f", or a %f with no value left, emit only the '%' here, and the rest
      // follows as plain text.
      out.push_back(f[i]);  // not a conversion this formatter knows: kept as text
    }
  }
  return out;
}

}  // namespace zev::oemui
