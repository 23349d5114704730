// The XML parser descends one call level per nested element, so a deeply nested document can
// overflow any thread's stack. This scan walks the document the way the parser will, without
// recursion, and tells whether its nesting stays within a bound.
#pragma once
#include <cstddef>

namespace grapheltor {

// Settings files nest a few levels; this leaves ample room and needs only tens of kilobytes of
// stack in the parser.
inline constexpr int kMaxXmlDepth = 256;

// False when the NUL-terminated document opens more than `limit` nested elements before the
// parser (RapidXml, default mode) would finish or stop at an error.
bool XmlDepthWithin(const char* text, int limit);

}  // namespace grapheltor
