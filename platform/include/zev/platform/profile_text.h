// The profile-file syntax as the Windows profile functions read and write it, as pure
// operations on the file's text, so that the POSIX backend and the tests share one rule:
//  - "[name]" starts a section; "key=value" is an entry; spaces and tabs around names and
//    values are dropped; a value enclosed in one pair of matching quotes loses them;
//  - section and key names compare without regard to case (ASCII letters);
//  - the first matching section and the first matching key in it win;
//  - any other line (comments, blank lines) is kept as it is when the file is rewritten.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::platform {

class ProfileText {
 public:
  // Reads the text of a file: UTF-16LE with its byte-order mark, or UTF-8 (with or
  // without a mark). Lines end at "\n", an "\r" before it is dropped.
  static ProfileText Parse(std::string_view bytes);

  // The value of the entry; nullopt when the section or the key is missing.
  std::optional<std::u16string> Get(std::u16string_view section, std::u16string_view key) const;
  // Sets the entry: replaces the first matching entry's line, else adds the entry after the
  // last entry of the section, else appends the section at the end.
  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  // The text in the encoding and line ending it was read with (new files: UTF-8, "\n").
  std::string Serialize() const;

  // The integer reading of a value: optional sign, then decimal digits (a "0x" prefix reads
  // hexadecimal); reading stops at the first other character; nothing readable gives 0.
  static uint32_t IntValue(std::u16string_view value);

 private:
  struct Line {
    std::u16string text;
  };
  // Index of the line of the first section named `section`, or npos.
  size_t FindSection(std::u16string_view section) const;

  std::vector<Line> lines_;
  bool utf16_ = false;
  bool bom_ = false;
  bool crlf_ = false;
};

}  // namespace zev::platform
