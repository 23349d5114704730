/*
 * Decodes dialog and menu templates, in both classic and extended layouts, from raw resource data
 * into DialogTemplate and MenuTemplate values. A Reader walks the bytes with a sticky failure
 * flag, so a parser reads a whole header or record and then checks once whether anything ran
 * short. ParseDialogTemplate reads the header, the optional font block and then count items
 * through ReadItem. ParseMenuTemplate reads a version and an offset, then hands off to the classic
 * or extended item reader; both readers recurse into popups, with the depth capped by
 * kMaxMenuDepth.
 */
#include "zev/resources/templates.h"

namespace zev::resources {
namespace {

constexpr uint32_t kDsSetFont = 0x40;
constexpr uint32_t kDsShellFont = 0x48;  // DS_SETFONT | DS_FIXEDSYS
constexpr uint16_t kMfGrayed = 0x01;
constexpr uint16_t kMfChecked = 0x08;
constexpr uint16_t kMfPopup = 0x10;
constexpr uint16_t kMfEnd = 0x80;
constexpr uint16_t kMfSeparator = 0x800;
constexpr uint32_t kMftSeparator = 0x800;
constexpr uint32_t kMfsGrayed = 0x03;
constexpr uint32_t kMfsChecked = 0x08;
constexpr int kMaxMenuDepth = 16;

// Reads little-endian fields; once a read fails every later read fails too, so a parser
// checks `ok` once at the end of each record.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> d) : d_(d) {}
  uint16_t U16() {
    // The subtraction cannot wrap, because pos_ never passes the end: Align4 clamps it, and every
    // other advance is checked first.
    if (!ok || d_.size() - pos_ < 2) return Fail16();
    const uint16_t v = static_cast<uint16_t>(d_[pos_] | (d_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    const uint32_t hi = U16();
    // The two halves are combined low first, so lo 0x5678 and hi 0x1234 give 0x12345678. A short
    // read yields a partial value, which ok reports.
    return lo | (hi << 16);
  }
  uint8_t U8() {
    if (!ok || pos_ >= d_.size()) {
      ok = false;
      return 0;
    }
    return d_[pos_++];
  }
  std::u16string Text() {
    std::u16string s;
    // A failed read ends the loop just as a terminator would. An unterminated text therefore
    // returns what was read and leaves ok false.
    for (uint16_t c = U16(); ok && c != 0; c = U16()) s.push_back(static_cast<char16_t>(c));
    return s;
  }
  // A sz_Or_Ord field: 0x0000 (none), 0xFFFF then a number, or a zero-terminated text.
  ResId TextOrNumber() {
    const uint16_t first = U16();
    // A 0x0000 field and a failed read both give an empty text, so ResIdText cannot tell "none"
    // from an empty name.
    if (!ok || first == 0) return std::u16string();
    if (first == 0xFFFF) return U16();
    std::u16string s(1, static_cast<char16_t>(first));
    for (uint16_t c = U16(); ok && c != 0; c = U16()) s.push_back(static_cast<char16_t>(c));
    return s;
  }
  std::vector<uint8_t> Bytes(size_t n) {
    if (!ok || d_.size() - pos_ < n) {
      ok = false;
      return {};
    }
    std::vector<uint8_t> v(d_.begin() + static_cast<ptrdiff_t>(pos_),
                           d_.begin() + static_cast<ptrdiff_t>(pos_ + n));
    pos_ += n;
    return v;
  }
  void Align4() {
    // Padding is counted from the start of the span, so the template must itself start aligned. At
    // pos 6 the pad is 2.
    const size_t pad = (4 - pos_ % 4) % 4;
    // The last item of a template may end the data without its padding.
    pos_ = d_.size() - pos_ < pad ? d_.size() : pos_ + pad;
  }
  void Skip(size_t n) {
    if (!ok || d_.size() - pos_ < n) ok = false;
    else pos_ += n;
  }
  bool at_end() const { return pos_ >= d_.size(); }
  size_t pos() const { return pos_; }
  bool ok = true;

 private:
  uint16_t Fail16() {
    ok = false;
    return 0;
  }
  std::span<const uint8_t> d_;
  size_t pos_ = 0;
};

template <class T>
std::optional<T> Refuse(std::string* error, const char* why) {
  if (error) *error = why;
  return std::nullopt;
}

bool ReadItem(Reader& r, bool extended, DialogItem& item) {
  r.Align4();
  if (extended) {
    item.help_id = r.U32();
    item.ex_style = r.U32();
    item.style = r.U32();
  } else {
    item.style = r.U32();
    item.ex_style = r.U32();
  }
  item.x = static_cast<int16_t>(r.U16());
  item.y = static_cast<int16_t>(r.U16());
  item.cx = static_cast<int16_t>(r.U16());
  item.cy = static_cast<int16_t>(r.U16());
  // The classic form keeps a 16-bit id; 0xFFFF stands for -1 there as it does in 32 bits.
  item.id = extended ? static_cast<int32_t>(r.U32()) : static_cast<int16_t>(r.U16());
  item.window_class = r.TextOrNumber();
  item.title = r.TextOrNumber();
  const uint16_t extra = r.U16();
  if (extra > 0) {
    // The extended form counts the data only; the classic one counts its own 2 bytes too.
    if (!extended && extra >= 2) item.creation_data = r.Bytes(extra - 2u);
    else item.creation_data = r.Bytes(extra);
  }
  return r.ok;
}

bool ReadClassicMenu(Reader& r, std::vector<MenuItem>& out, int depth) {
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    MenuItem m;
    const uint16_t options = r.U16();
    m.type = options;
    m.popup = (options & kMfPopup) != 0;
    // A classic popup has no id word. Its children follow its text and are read by the recursive
    // call below.
    if (!m.popup) m.id = r.U16();
    m.text = r.Text();
    if (!r.ok) return false;
    m.grayed = (options & kMfGrayed) != 0;
    m.checked = (options & kMfChecked) != 0;
    // An item with id 0 and no text counts as a separator even without the flag. Popups never
    // count as separators.
    m.separator = !m.popup && ((options & kMfSeparator) != 0 || (m.id == 0 && m.text.empty()));
    if (m.popup && !ReadClassicMenu(r, m.children, depth + 1)) return false;
    out.push_back(std::move(m));
    // A level ends only at an item carrying the end flag. Running out of data before that is a
    // failure.
    if (options & kMfEnd) return true;
    if (r.at_end()) return false;
  }
}

bool ReadExtendedMenu(Reader& r, std::vector<MenuItem>& out, int depth) {
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    MenuItem m;
    r.Align4();
    m.type = r.U32();
    m.state = r.U32();
    m.id = r.U32();
    const uint16_t res_info = r.U16();
    m.text = r.Text();
    if (!r.ok) return false;
    // Bit 0x01 of the resource-info word marks a popup, and 0x80 marks the last item of its level.
    m.popup = (res_info & 0x01) != 0;
    m.separator = (m.type & kMftSeparator) != 0;
    m.grayed = (m.state & kMfsGrayed) != 0;
    m.checked = (m.state & kMfsChecked) != 0;
    if (m.popup) {
      r.Align4();
      r.U32();  // help id of the popup
      if (!r.ok || !ReadExtendedMenu(r, m.children, depth + 1)) return false;
    }
    out.push_back(std::move(m));
    if (res_info & 0x80) return true;
    if (r.at_end()) return false;
  }
}

}  // namespace

const DialogItem* DialogTemplate::Item(int32_t id) const {
  // Returns the first control with the id. Unnumbered controls all share -1, so Item(-1) finds
  // only the first of them.
  for (const DialogItem& i : items)
    if (i.id == id) return &i;
  return nullptr;
}

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const uint8_t> data, std::string* error) {
  Reader r(data);
  DialogTemplate t;
  const uint16_t version = r.U16();
  const uint16_t signature = r.U16();
  // Only the exact pair 1, 0xFFFF selects the extended layout. Anything else is a classic header
  // whose first DWORD is the style.
  t.extended = version == 1 && signature == 0xFFFF;
  uint16_t count = 0;
  if (t.extended) {
    t.help_id = r.U32();
    t.ex_style = r.U32();
    t.style = r.U32();
  } else {
    // Rebuilds that style from the two words already read: version 0x00C4 and signature 0x80C8
    // give 0x80C800C4.
    t.style = version | (static_cast<uint32_t>(signature) << 16);
    t.ex_style = r.U32();
  }
  count = r.U16();
  t.x = static_cast<int16_t>(r.U16());
  t.y = static_cast<int16_t>(r.U16());
  t.cx = static_cast<int16_t>(r.U16());
  t.cy = static_cast<int16_t>(r.U16());
  t.menu = r.TextOrNumber();
  t.window_class = r.TextOrNumber();
  t.title = r.Text();
  // The font block exists only with the set-font bit. The extended form adds weight, italic and
  // charset between the point size and the face name.
  if ((t.style & kDsSetFont) || (t.style & kDsShellFont) == kDsShellFont) {
    t.has_font = true;
    t.point_size = r.U16();
    if (t.extended) {
      t.weight = r.U16();
      t.italic = r.U8();
      t.charset = r.U8();
    }
    t.typeface = r.Text();
  }
  if (!r.ok) return Refuse<DialogTemplate>(error, "truncated dialog header");
  // Each item takes at least 18 (classic) or 24 (extended) bytes: a count beyond what the
  // data can hold is refused before anything is reserved.
  if (count > data.size() / 18) return Refuse<DialogTemplate>(error, "more items than the data holds");
  t.items.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    DialogItem item;
    if (!ReadItem(r, t.extended, item)) return Refuse<DialogTemplate>(error, "truncated dialog item");
    t.items.push_back(std::move(item));
  }
  return t;
}

std::optional<MenuTemplate> ParseMenuTemplate(std::span<const uint8_t> data, std::string* error) {
  Reader r(data);
  MenuTemplate t;
  const uint16_t version = r.U16();
  const uint16_t offset = r.U16();
  if (!r.ok) return Refuse<MenuTemplate>(error, "truncated menu header");
  if (version == 0) {
    // In the classic layout the offset is the number of header bytes to skip before the first
    // item.
    r.Skip(offset);
    if (!r.ok || !ReadClassicMenu(r, t.items, 0)) return Refuse<MenuTemplate>(error, "malformed menu");
  } else if (version == 1) {
    t.extended = true;
    // The offset counts from the end of the offset field (it covers the help id).
    r.Skip(offset);
    if (!r.ok || !ReadExtendedMenu(r, t.items, 0)) return Refuse<MenuTemplate>(error, "malformed menu");
  } else {
    return Refuse<MenuTemplate>(error, "unknown menu template version");
  }
  return t;
}

std::u16string ResIdText(const ResId& id) {
  // A numeric id yields an empty text, so this alone cannot tell a number from an empty or absent
  // name.
  if (const auto* s = std::get_if<std::u16string>(&id)) return *s;
  return {};
}

std::optional<uint16_t> ResIdNumber(const ResId& id) {
  if (const auto* n = std::get_if<uint16_t>(&id)) return *n;
  return std::nullopt;
}

}  // namespace zev::resources
