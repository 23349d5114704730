/*
 * Parses INI-style profile text into lines, reads and edits values by section and key, and writes
 * the text back in the encoding and line ending it came in. Parse detects a UTF-16LE or UTF-8
 * byte-order mark, decodes to UTF-16 and splits the lines. Get and Set find a section header and
 * scan its entries up to the next header. Serialize reverses the decoding. Names compare after
 * trimming spaces and tabs, with ASCII-only case folding, and lines that are neither headers nor
 * entries are kept as they are.
 */
#include "zev/platform/profile_text.h"

#include "zev/platform/text.h"

namespace zev::platform {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII letters fold, so "Port" matches "PORT" but non-ASCII letters must match exactly.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::u16string_view> SectionName(std::u16string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != u'[') return std::nullopt;
  const size_t close = line.find(u']');
  if (close == std::u16string_view::npos) return std::nullopt;
  // Text after the first "]" is ignored, so "[ Main ]; note" names Main; a line starting with "["
  // but lacking "]" is not a header.
  return Trim(line.substr(1, close - 1));
}

struct Entry {
  std::u16string_view key;
  std::u16string_view value;
};

// The key and value of a "key=value" line; nullopt for a line without "=".
std::optional<Entry> EntryOf(std::u16string_view line) {
  const size_t eq = line.find(u'=');
  if (eq == std::u16string_view::npos) return std::nullopt;
  // One pair of matching outer quotes is removed, so key = "a b" gives a b, while a value with
  // mismatched quotes is kept whole.
  std::u16string_view value = Trim(line.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return Entry{Trim(line.substr(0, eq)), value};
}

}  // namespace

ProfileText ProfileText::Parse(std::string_view bytes) {
  ProfileText t;
  std::u16string text;
  // A leading FF FE pair marks UTF-16LE; its code units are rebuilt low byte first, and an odd
  // trailing byte is dropped.
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xFE) {
    t.utf16_ = t.bom_ = true;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                           (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  } else {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
      t.bom_ = true;
      bytes.remove_prefix(3);
    }
    // Without that mark the bytes are read as UTF-8, after any UTF-8 BOM is noted and removed.
    text = Utf8ToUtf16(bytes);
  }
  size_t start = 0;
  // Text ending in a newline yields no empty final line, because the loop stops once start reaches
  // the end.
  while (start < text.size()) {
    size_t nl = text.find(u'\n', start);
    if (nl == std::u16string::npos) nl = text.size();
    std::u16string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == u'\r') {
      line.pop_back();
      // One CRLF line is enough to make Serialize write CRLF after every line.
      t.crlf_ = true;
    }
    t.lines_.push_back({std::move(line)});
    start = nl + 1;
  }
  return t;
}

size_t ProfileText::FindSection(std::u16string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i].text);
    // The first matching header wins, so a repeated section is never searched.
    if (name && SameName(*name, Trim(section))) return i;
  }
  return std::u16string::npos;
}

std::optional<std::u16string> ProfileText::Get(std::u16string_view section,
                                               std::u16string_view key) const {
  const size_t s = FindSection(section);
  if (s == std::u16string::npos) return std::nullopt;
  for (size_t i = s + 1; i < lines_.size(); ++i) {
    // Entries are looked for only until the next section header.
    if (SectionName(lines_[i].text)) break;
    const auto e = EntryOf(lines_[i].text);
    if (e && SameName(e->key, Trim(key))) return std::u16string(e->value);
  }
  return std::nullopt;
}

void ProfileText::Set(std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) {
  // The value is written verbatim, with no quotes added; quotes found on the old line are not
  // kept.
  std::u16string line = std::u16string(Trim(key)) + u"=" + std::u16string(value);
  const size_t s = FindSection(section);
  if (s == std::u16string::npos) {
    // A missing section is appended at the end with the new entry under it.
    lines_.push_back({u"[" + std::u16string(Trim(section)) + u"]"});
    lines_.push_back({std::move(line)});
    return;
  }
  size_t last_entry = s;
  for (size_t i = s + 1; i < lines_.size(); ++i) {
    if (SectionName(lines_[i].text)) break;
    const auto e = EntryOf(lines_[i].text);
    if (!e) continue;
    if (SameName(e->key, Trim(key))) {
      // An existing key has its whole line replaced, keeping its position.
      lines_[i].text = std::move(line);
      return;
    }
    last_entry = i;
  }
  // A new key goes right after the section's last entry, ahead of trailing blank or comment lines:
  // with the header at 0, entries at 1 and 2, a blank at 3 and the next header at 4, it lands at
  // 3.
  lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(last_entry + 1), {std::move(line)});
}

std::string ProfileText::Serialize() const {
  std::u16string text;
  for (const Line& l : lines_) {
    text += l.text;
    // Every line, the last included, gets a line ending, so text that lacked a final newline gains
    // one.
    text += crlf_ ? u"\r\n" : u"\n";
  }
  std::string out;
  if (utf16_) {
    out = "\xFF\xFE";
    for (char16_t c : text) {
      // UTF-16 output is written low byte first after the FF FE mark, matching what Parse reads.
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  }
  if (bom_) out = "\xEF\xBB\xBF";
  return out + Utf16ToUtf8(text);
}

// Parses the way a 32-bit profile integer is read: an optional sign, an optional 0x prefix, then
// digits up to the first character that is not one. "0x1F" gives 31, "12abc" gives 12, "" gives 0
// and "-1" gives 0xFFFFFFFF.
uint32_t ProfileText::IntValue(std::u16string_view v) {
  v = Trim(v);
  bool negative = false;
  if (!v.empty() && (v.front() == u'-' || v.front() == u'+')) {
    negative = v.front() == u'-';
    v.remove_prefix(1);
  }
  uint32_t base = 10;
  if (v.size() >= 2 && v[0] == u'0' && (v[1] == u'x' || v[1] == u'X')) {
    base = 16;
    v.remove_prefix(2);
  }
  uint32_t n = 0;
  for (char16_t c : v) {
    uint32_t d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else break;
    n = n * base + d;  // wraps like the system's 32-bit reading
  }
  // A negative number is its two's complement, so "-0x10" gives 0xFFFFFFF0.
  return negative ? 0u - n : n;
}

}  // namespace zev::platform
