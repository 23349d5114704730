#include "xml_depth.h"

#include <rapidxml.hpp>

#include <cstring>

namespace grapheltor {
namespace {

// The parser's own character classes, so that the scan splits the text where it does.
using Tables = rapidxml::internal::lookup_tables<0>;
bool Space(char c) { return Tables::lookup_whitespace[static_cast<unsigned char>(c)] != 0; }
bool NameChar(char c) { return Tables::lookup_node_name[static_cast<unsigned char>(c)] != 0; }
bool AttributeNameChar(char c) { return Tables::lookup_attribute_name[static_cast<unsigned char>(c)] != 0; }

void SkipSpace(const char*& p) {
  while (Space(*p)) ++p;
}

// Moves p past the next occurrence of `end`; false at the end of the text.
bool SkipPast(const char*& p, const char* end) {
  const std::size_t n = std::strlen(end);
  while (std::strncmp(p, end, n) != 0) {
    if (!*p) return false;
    ++p;
  }
  p += n;
  return true;
}

// One node after its '<'. False where the parser would report an error; `opened` tells whether
// an element was opened (its contents follow).
bool Node(const char*& p, bool& opened) {
  opened = false;
  if (*p == '?') {
    // Declaration or processing instruction: skipped up to "?>".
    ++p;
    return SkipPast(p, "?>");
  }
  if (*p == '!') {
    if (p[1] == '-' && p[2] == '-') {
      p += 3;
      return SkipPast(p, "-->");
    }
    if (std::strncmp(p + 1, "[CDATA[", 7) == 0) {
      p += 8;
      return SkipPast(p, "]]>");
    }
    if (std::strncmp(p + 1, "DOCTYPE", 7) == 0 && Space(p[8])) {
      p += 9;
      while (*p != '>') {
        if (*p == '[') {
          ++p;
          for (int depth = 1; depth > 0; ++p) {
            if (*p == '[') ++depth;
            if (*p == ']') --depth;
            if (!*p) return false;
          }
          continue;
        }
        if (!*p) return false;
        ++p;
      }
      ++p;
      return true;
    }
    ++p;
    while (*p != '>') {
      if (!*p) return false;
      ++p;
    }
    ++p;
    return true;
  }
  // An element: name, attributes, then "/>" or ">".
  const char* name = p;
  while (NameChar(*p)) ++p;
  if (p == name) return false;
  SkipSpace(p);
  while (AttributeNameChar(*p)) {
    ++p;
    while (AttributeNameChar(*p)) ++p;
    SkipSpace(p);
    if (*p != '=') return false;
    ++p;
    SkipSpace(p);
    const char quote = *p;
    if (quote != '\'' && quote != '"') return false;
    ++p;
    while (*p && *p != quote) ++p;
    if (*p != quote) return false;
    ++p;
    SkipSpace(p);
  }
  if (*p == '>') {
    ++p;
    opened = true;
    return true;
  }
  if (*p == '/' && p[1] == '>') {
    p += 2;
    return true;
  }
  return false;
}

}  // namespace

bool XmlDepthWithin(const char* text, int limit) {
  const char* p = text;
  if (std::strncmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  int depth = 0;
  for (;;) {
    if (depth == 0) {
      SkipSpace(p);
      if (*p != '<') return true;  // the end, or text the parser refuses
    } else {
      // Inside an element: text up to the next tag, which closes it or opens a child.
      while (*p && *p != '<') ++p;
      if (!*p) return true;
      if (p[1] == '/') {
        p += 2;
        while (NameChar(*p)) ++p;
        SkipSpace(p);
        if (*p != '>') return true;
        ++p;
        --depth;
        continue;
      }
    }
    ++p;
    bool opened = false;
    if (!Node(p, opened)) return true;
    if (opened && ++depth > limit) return false;
  }
}

}  // namespace grapheltor
