// Which gray ranges and which correction tables take part in a conversion, and how one pixel
// is corrected by one table.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "settings.h"

namespace grapheltor {

struct CorrectionPlan {
  std::set<std::int32_t> targetTables;
  std::map<GrayRange, std::set<std::int32_t>> areaRanges;  // only for the trace
  std::map<GrayRange, std::set<std::int32_t>> grayRanges;  // table 0: no table covers it
};

// Pieces of the range (begin, end) for DivisionNum `division`.
std::vector<GrayRange> SplitRange(std::int32_t begin, std::int32_t end, std::int32_t division);
void BuildPlan(const ConverterSettings& s, CorrectionPlan& plan);
void TracePlan(const CorrectionPlan& plan);

// Corrects p with table t; false when the table has no range for p (p unchanged).
bool CorrectPixel(const CorrectionTable& t, std::uint8_t& p);

extern const std::uint8_t kToneTable[256];

}  // namespace grapheltor
