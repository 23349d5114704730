// Which gray ranges and which correction tables take part in a conversion, and how one pixel
// is corrected by one table.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "settings.h"

namespace grapheltor {

// Bounds on the work a settings file can ask for: every gray range is one pass over the
// picture in the general path, and every (gray range, table) pair one labelling. Real files
// stay far below (all 256 gray values split singly by a handful of tables).
inline constexpr std::size_t kMaxGrayRanges = 4096;
inline constexpr std::size_t kMaxRangeTablePairs = 16384;
// Pieces produced while building, repeated ones included: bounds the building itself.
inline constexpr std::size_t kMaxPieces = std::size_t{1} << 20;

struct CorrectionPlan {
  std::set<std::int32_t> targetTables;
  std::map<GrayRange, std::set<std::int32_t>> areaRanges;  // only for the trace
  std::map<GrayRange, std::set<std::int32_t>> grayRanges;  // table 0: no table covers it
  // The settings asked for more than the bounds above; building stopped there.
  bool overLimit = false;
};

// Pieces of the range (begin, end) for DivisionNum `division`; at most `limit` + 1 of them
// (the rest of the range is cut off).
std::vector<GrayRange> SplitRange(std::int32_t begin, std::int32_t end, std::int32_t division,
                                  std::size_t limit = kMaxGrayRanges);
void BuildPlan(const ConverterSettings& s, CorrectionPlan& plan);
void TracePlan(const CorrectionPlan& plan);

// The gray values a range's mask holds: both bounds cut to their low 8 bits, and an upper
// bound of 255 taken as 254, so that white (255), the blank paper, is in no range's mask: no
// correction changes it and a two-level preview never marks it.
struct MaskBounds {
  int lower, upper;  // the mask is empty when lower > upper
};
constexpr MaskBounds RangeMaskBounds(std::int32_t begin, std::int32_t end) {
  const int upper = end & 0xFF;
  return {begin & 0xFF, upper == 255 ? 254 : upper};
}

// Corrects p with table t; false when the table has no range for p (p unchanged).
bool CorrectPixel(const CorrectionTable& t, std::uint8_t& p);

extern const std::uint8_t kToneTable[256];

}  // namespace grapheltor
