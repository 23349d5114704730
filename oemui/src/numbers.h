// Decimal numbers as the plug-in reads and writes them: settings values and edit-box texts.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace zev::oemui {

// The longest leading decimal number of the text ([blanks][sign]digits[.digits][e[sign]digits]);
// 0 when there is none. Never reads "inf", "nan" or hexadecimal forms.
double LeadingDecimal(std::u16string_view text);
// The leading integer of the text ([blanks][sign]digits) as a 16-bit signed value (wrapping
// as the C library's reading stored into a short does); 0 when there is none.
short LeadingShort(std::u16string_view text);
// The value in "%.Nf" form, independent of the C locale.
std::u16string FixedText(double value, int decimals);
// A format whose only conversions are "%.Nf" (and "%%"), filled with the values in order.
std::u16string FormatFixed(std::u16string_view format, std::initializer_list<double> values);

}  // namespace zev::oemui
