/*
 * Reads a numbered XML settings file into ConverterSettings, then normalises, traces and checks
 * it. LoadSettings finds and reads the file. ParseSettings makes a terminated copy of the text,
 * checks its nesting depth, and walks the root element's direct children, passing each known name
 * to a scalar parser or a section reader. The field parsers throw BadField, and ParseSettings
 * turns that and any parser error into a read-XML error; fields read before the failure stay in
 * the output. TraceSettings and ValidateSettings are called separately on the result, the latter
 * together with a CorrectionPlan.
 */
#include "settings.h"

#include <rapidxml.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "grapheltor.h"
#include "os.h"
#include "plan.h"
#include "trace.h"
#include "xml_depth.h"

namespace grapheltor {
namespace {

using Node = rapidxml::xml_node<char>;
using Attr = rapidxml::xml_attribute<char>;

// A field that the file format requires to be a number is not one.
struct BadField {};

// These are the six characters isspace accepts in the C locale, tested directly so the result
// never depends on the current locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A null pointer (a node or attribute without a value) reads as an empty string: Decimal and
// Floating reject it and Prefixed gives 0.
std::string Text(const char* p, std::size_t n) { return std::string(p ? p : "", p ? n : 0); }
std::string Value(const Node* n) { return Text(n->value(), n->value_size()); }
std::string Value(const Attr* a) { return Text(a->value(), a->value_size()); }

// Optional white space and sign, then digits; what follows the digits is ignored.
std::int32_t Decimal(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  // The magnitude is built positive and the sign applied at the end; the loop allows one past the
  // int32 maximum so that "-2147483648" can reach the minimum, while an unsigned "2147483648" is
  // refused at the final check.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // At least one digit must follow the optional sign: "", "-" and "x1" throw, while "12abc" gives
  // 12.
  if (i >= s.size() || s[i] < '0' || s[i] > '9') throw BadField{};
  std::int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Stopping once the value passes max+1 keeps v inside int64 however many digits follow.
    if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) throw BadField{};
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
    throw BadField{};
  return static_cast<std::int32_t>(v);
}

// A number too large or too small for a double: infinity or zero with its sign, as the C
// library's conversion gives it. [first, last) is the whole decimal pattern.
double OutOfRange(const char* first, const char* last) {
  const bool negative = *first == '-';
  if (*first == '-' || *first == '+') ++first;
  // The decimal exponent of the leading non-zero digit decides the direction.
  std::int64_t intDigits = 0, leading = -1, digits = 0;
  const char* p = first;
  for (; p < last && ((*p >= '0' && *p <= '9') || *p == '.'); ++p) {
    if (*p == '.') continue;
    if (leading < 0 && *p != '0') leading = digits;
    ++digits;
  }
  // intDigits counts the characters before the point, leading zeros included; leading is the index
  // of the first non-zero digit, counting digits only.
  for (const char* q = first; q < p && *q != '.'; ++q) ++intDigits;
  std::int64_t exponent = 0;
  if (p < last && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool minus = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) ++p;
    // Clamping at one billion keeps the exponent from overflowing while staying far beyond any
    // double's range.
    for (; p < last && *p >= '0' && *p <= '9'; ++p) exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), 1000000000);
    if (minus) exponent = -exponent;
  }
  // The leading digit's decimal exponent is intDigits - 1 - leading + exponent: "1e400" gives 400
  // (infinity), "0.001e-400" gives 1-1-3-400 = -403 (zero), "123e-400" gives -398 (zero); a
  // pattern with no non-zero digit keeps leading at -1 and gives zero.
  const bool huge = leading >= 0 && intDigits - 1 - leading + exponent >= 0;
  const double magnitude = huge ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

// A floating-point number read the same way as Decimal.
double Floating(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  // from_chars accepts no leading '+', so it is skipped here, and a '-' right after it is refused
  // so that "+-5" cannot read as -5.
  if (i < s.size() && s[i] == '+') {
    ++i;
    if (i < s.size() && s[i] == '-') throw BadField{};
  }
  double v = 0;
  // Trailing text after the number is ignored; "inf" and "nan" parse too, and ReadTable's range
  // test rejects both.
  const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) return OutOfRange(s.data() + i, r.ptr);
  if (r.ec != std::errc()) throw BadField{};
  return v;
}

// Integer with base prefixes (0x hexadecimal, leading 0 octal); anything unusable gives 0.
std::int32_t Prefixed(const std::string& s) {
  // strtoll would stop at an embedded NUL and accept the text before it; such a value gives 0
  // instead.
  if (s.find('\0') != std::string::npos) return 0;
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the base from the prefix: "0x1F" gives 31, "017" gives 15, "12" gives 12;
  // trailing text is ignored.
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (end == s.c_str() || errno == ERANGE || v > std::numeric_limits<std::int32_t>::max() ||
      v < std::numeric_limits<std::int32_t>::min())
    return 0;
  return static_cast<std::int32_t>(v);
}

bool NameIs(const Node* n, const char* name, bool ignoreCase) {
  const std::size_t len = std::char_traits<char>::length(name);
  // Only element nodes can match, and the lengths must agree first, so a name that is a prefix of
  // another never matches; case folding covers ASCII letters only.
  if (n->type() != rapidxml::node_element || n->name_size() != len) return false;
  for (std::size_t i = 0; i < len; ++i) {
    char a = n->name()[i], b = name[i];
    if (ignoreCase) {
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    }
    if (a != b) return false;
  }
  return true;
}

// The first child element with exactly this name.
const Node* Child(const Node* parent, const char* name) {
  // Matches case-sensitively, unlike the top-level names in ParseSettings.
  for (const Node* n = parent->first_node(); n; n = n->next_sibling())
    if (NameIs(n, name, false)) return n;
  return nullptr;
}

const Node* NextElement(const Node* n) {
  // The name is not checked: every later sibling element is returned, and comments and text are
  // skipped.
  for (n = n->next_sibling(); n; n = n->next_sibling())
    if (n->type() == rapidxml::node_element) return n;
  return nullptr;
}

std::string Narrow(const std::string& utf8) {
  std::string out;
  if (!os::Utf8ToNarrow(utf8, out)) throw BadField{};
  return out;
}

void ReadAreaList(const Node* list, ConverterSettings& s) {
  // After the first "Area" child, every following sibling element is read as an area, whatever its
  // name.
  for (const Node* n = Child(list, "Area"); n; n = NextElement(n)) {
    const Attr* size = n->first_attribute("BlobSize");
    const Attr* table = n->first_attribute("TableNo");
    // An element lacking either attribute ends the list: entries already read stay, later ones are
    // not read.
    if (!size || !table) return;
    AreaEntry e;
    e.end = Decimal(Value(size));
    e.tableNo = Decimal(Value(table));
    s.areaList.push_back(e);
  }
}

void ReadTable(const Node* node, ConverterSettings& s) {
  const Attr* no = node->first_attribute("No");
  if (!no) return;
  const std::int32_t number = Decimal(Value(no));
  // The first table stored under a number wins; a later element with the same No is skipped
  // unread.
  if (s.tables.count(number)) return;
  const Attr* flags = node->first_attribute("Flags");
  const Attr* division = node->first_attribute("DivisionNum");
  if (!flags || !division) return;
  CorrectionTable t;
  t.flags = Prefixed(Value(flags));
  t.divisionNum = Decimal(Value(division));
  for (const Node* n = Child(node, "GrayScale"); n; n = NextElement(n)) {
    const Attr* b = n->first_attribute("RangeBegin");
    const Attr* e = n->first_attribute("RangeEnd");
    const Attr* v = n->first_attribute("Value");
    // Unlike an Area, a GrayScale lacking an attribute is skipped and reading goes on.
    if (!b || !e || !v) continue;
    const std::int32_t begin = Decimal(Value(b));
    const std::int32_t end = Decimal(Value(e));
    const double value = Floating(Value(v));
    // NaN is outside 0..255 as well: it would make every later conversion undefined.
    if (end <= begin || !(value >= 0.0 && value <= 255.0)) continue;
    // Without kTableAbsolute the value is a percentage (50 is stored as 0.5); with it, 50 stays
    // 50. A repeated (begin, end) pair keeps the last value.
    t.ranges[{begin, end}] = (t.flags & kTableAbsolute) ? value : value / 100.0;
  }
  // A table without any valid range is not stored, so a later table may still claim its number.
  if (!t.ranges.empty()) s.tables.emplace(number, std::move(t));
}

void ReadMaintenance(const Node* node, ConverterSettings& s) {
  // Reset first, so a Maintenance element that stops early leaves empty or zero outputs rather
  // than those of an earlier element.
  s.outputDir.clear();
  s.imageOutput = 0;
  s.logOutput = 0;
  const Node* dir = Child(node, "OutputDir");
  // Without OutputDir nothing further is read, and without LogOutput ImageOutput is not read
  // either.
  if (!dir) return;
  s.outputDir = Narrow(Value(dir));
  const Node* log = Child(node, "LogOutput");
  if (!log) return;
  // Any non-zero number becomes 1: "5" and "-1" both give 1.
  s.logOutput = Decimal(Value(log)) != 0 ? 1 : 0;
  if (const Node* img = Child(node, "ImageOutput")) s.imageOutput = Decimal(Value(img)) != 0 ? 1 : 0;
}

}  // namespace

// For settingsNo 7 the name is "Grapheltor7.xml", with no zero padding.
std::string SettingsPath(int settingsNo, int openFlags) {
  const std::string folder =
      (openFlags & GRAPHELTOR_OPEN_EXE_FOLDER) ? os::ExecutableFolder() : os::SystemSettingsFolder();
  return folder + os::kSeparator + "Grapheltor" + std::to_string(settingsNo) + ".xml";
}

int LoadSettings(int settingsNo, int openFlags, ConverterSettings& out) {
  if (settingsNo < 1 || settingsNo > 9999) return GRAPHELTOR_STATUS_READXML_ERROR;
  // Set before the file checks, so number holds the request even when loading fails.
  out.number = static_cast<std::uint32_t>(settingsNo);
  const std::string path = SettingsPath(settingsNo, openFlags);
  if (!os::Exists(path) || os::IsFolder(path)) return GRAPHELTOR_STATUS_READXML_ERROR;
  std::ifstream in(path, std::ios::binary);
  if (!in) return GRAPHELTOR_STATUS_READXML_ERROR;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return GRAPHELTOR_STATUS_READXML_ERROR;
  return ParseSettings(text.str(), openFlags, out);
}

int ParseSettings(const std::string& document, int openFlags, ConverterSettings& s) {
  try {
    // rapidxml writes into the text it parses and needs a NUL at the end, so it gets its own
    // terminated copy.
    std::vector<char> buf(document.begin(), document.end());
    buf.push_back('\0');
    char* text = buf.data();
    // The parser recurses once per nested element: too deep a document never reaches it.
    if (!XmlDepthWithin(text, kMaxXmlDepth)) return GRAPHELTOR_STATUS_READXML_ERROR;
    // The depth scan skips this same three-byte prefix itself; here it is skipped for the parser.
    if (document.size() >= 3 && document.compare(0, 3, "\xEF\xBB\xBF") == 0) text += 3;
    rapidxml::xml_document<char> doc;
    doc.parse<0>(text);
    // The root is the first top-level element, past any declaration or comment; further top-level
    // elements are ignored.
    const Node* root = doc.first_node();
    while (root && root->type() != rapidxml::node_element) root = root->next_sibling();
    if (!root) return GRAPHELTOR_STATUS_READXML_ERROR;
    // Names match without case and unknown ones are ignored; a repeated scalar element overwrites
    // the earlier one, AreaList entries accumulate, and tables keep the first per number.
    for (const Node* n = root->first_node(); n; n = n->next_sibling()) {
      if (NameIs(n, "Description", true)) {
        s.description = Narrow(Value(n));
      } else if (NameIs(n, "ConvertionFlags", true)) {
        s.convertionFlags = Prefixed(Value(n));
        // Loading from the executable's folder flips kRawToneTable, whatever the file says.
        if (openFlags & GRAPHELTOR_OPEN_EXE_FOLDER) s.convertionFlags ^= kRawToneTable;
      } else if (NameIs(n, "AreaList", true)) {
        ReadAreaList(n, s);
      } else if (NameIs(n, "GrayScaleCorrectionTable", true)) {
        ReadTable(n, s);
      } else if (NameIs(n, "MinimumPixel", true)) {
        s.minimumPixel = Decimal(Value(n));
      } else if (NameIs(n, "MaximumPixel", true)) {
        s.maximumPixel = Decimal(Value(n));
      } else if (NameIs(n, "Maintenance", true)) {
        ReadMaintenance(n, s);
      }
    }
    // Reached only when every field parsed; after an error the partly filled settings stay
    // unnormalised.
    NormaliseAreaList(s.areaList);
    return GRAPHELTOR_STATUS_SUCCESS;
  } catch (const BadField&) {
    return GRAPHELTOR_STATUS_READXML_ERROR;
  } catch (const rapidxml::parse_error&) {
    return GRAPHELTOR_STATUS_READXML_ERROR;
  }
}

void NormaliseAreaList(std::vector<AreaEntry>& list) {
  if (list.empty()) return;
  // Stable, so entries with equal BlobSize keep their file order.
  std::stable_sort(list.begin(), list.end(),
                   [](const AreaEntry& a, const AreaEntry& b) { return a.end < b.end; });
  // Only one leading zero BlobSize is dropped.
  if (list.front().end == 0) list.erase(list.begin());
  std::int64_t next = 0;
  for (AreaEntry& e : list) {
    // A BlobSize at the top of the 32-bit range must not wrap the next Begin around.
    e.begin = static_cast<std::int32_t>(std::min<std::int64_t>(next, std::numeric_limits<std::int32_t>::max()));
    next = std::int64_t{e.end} + 1;
  }
  // With next 501, a last class {501, kA4PixelCount, table 0} is added; none is added once the
  // last BlobSize reaches kA4PixelCount - 1.
  if (next < kA4PixelCount) list.push_back({static_cast<std::int32_t>(next), kA4PixelCount, 0});
}

void TraceSettings(const ConverterSettings& s) {
  trace::Linef("xml番号=%d ConvertionFlags=0x%02x 説明=%s", static_cast<int>(s.number),
               static_cast<unsigned>(s.convertionFlags),
               s.description.empty() ? "<設定なし>" : s.description.c_str());
  for (const AreaEntry& e : s.areaList)
    trace::Linef("面積設定 BlobSize=%-7d TableNo=%d", e.end, e.tableNo);
  for (const auto& [no, t] : s.tables) {
    trace::Linef("補正テーブル TableNo=%d Flags=0x%08x DivisionNum=%d", no,
                 static_cast<unsigned>(t.flags), t.divisionNum);
    for (const auto& [range, value] : t.ranges)
      trace::Linef("　　RangeBegin=%-3d RangeEnd=%-3d Value=%d", range.first, range.second,
                   static_cast<int>(value));
  }
}

int ValidateSettings(const ConverterSettings& s, const CorrectionPlan& plan) {
  bool error = false;
  // An empty AreaList is traced but is not an error.
  if (s.areaList.empty()) trace::Line("AreaList 件数=0件");
  for (const auto& [no, t] : s.tables) {
    for (const auto& [range, value] : t.ranges) {
      if (range.first >= range.second) {
        trace::Linef("諧調範囲エラー No=%d Begin=%d End=%d", no, range.first, range.second);
        error = true;
      }
    }
  }
  // The unsigned cast makes negative values fail as well, so only 0..120 passes.
  if (static_cast<std::uint32_t>(s.minimumPixel) > 120) {
    trace::Line("最小画素値指定エラー 入力値=" + std::to_string(s.minimumPixel));
    error = true;
  }
  if (s.maximumPixel < 120 || s.maximumPixel > 255) {
    trace::Line("最大画素値指定エラー 入力値=" + std::to_string(s.maximumPixel));
    error = true;
  }
  if (plan.overLimit) {
    trace::Line("諧調範囲数エラー 上限=" + std::to_string(kMaxGrayRanges) + "件 テーブルとの組合せ上限=" +
                std::to_string(kMaxRangeTablePairs) + "件");
    error = true;
  }
  if (!error)
    trace::Linef("補正後上限画素値 最小=%-3d 最大=%-3d", s.minimumPixel, s.maximumPixel);
  // Every check runs before this, so each problem has its own trace line.
  return error ? GRAPHELTOR_STATUS_READXML_ERROR : GRAPHELTOR_STATUS_SUCCESS;
}

}  // namespace grapheltor
