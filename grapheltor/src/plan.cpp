/*
 * Turns the settings' area list into a correction plan. Each listed table that exists contributes
 * its gray ranges, cut into pieces by its DivisionNum through SplitRange, and each piece maps to
 * the set of tables using it. Gray values that no piece covers are added as ranges of table 0.
 * Building stops with overLimit set once the bounds on ranges, pairs or pieces are passed, leaving
 * the plan partial. CorrectPixel applies one table to one pixel through the first of its ranges
 * that holds it.
 */
#include "plan.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "trace.h"

namespace grapheltor {

std::vector<GrayRange> SplitRange(std::int32_t begin, std::int32_t end, std::int32_t division,
                                  std::size_t limit) {
  std::vector<GrayRange> pieces;
  std::int64_t n = begin;
  const std::int64_t m = end;
  std::int64_t w = m - n;
  // A range whose end is at or below its begin comes back as the single piece given.
  if (w <= 0) return {{begin, end}};
  if (division > 1) w /= division;
  // A width of 0 (more divisions than values) would never advance: one value per piece.
  if (w < 1) w = 1;
  std::int64_t p;
  // Each piece is w wide, except the last, which takes the rest when one more full piece would
  // pass end. For example, 0..255 with division 4 gives w=63 and the pieces 0..62, 63..125,
  // 126..188 and 189..255.
  do {
    p = n + w - 1;
    if (p + w - 1 > m) p = m;
    pieces.emplace_back(static_cast<std::int32_t>(n), static_cast<std::int32_t>(p));
    n = p + 1;
  } while (n < m && p <= m && pieces.size() <= limit);
  return pieces;
}

void BuildPlan(const ConverterSettings& s, CorrectionPlan& plan) {
  plan.targetTables.clear();
  plan.areaRanges.clear();
  plan.grayRanges.clear();
  plan.overLimit = false;
  std::size_t pairs = 0, produced = 0;
  for (const AreaEntry& e : s.areaList) {
    // Every area entry is recorded for the trace, even one for a missing or repeated table. Only a
    // table's first entry contributes its ranges.
    plan.areaRanges[{e.begin, e.end}].insert(e.tableNo);
    const auto t = s.tables.find(e.tableNo);
    if (t == s.tables.end() || plan.targetTables.count(e.tableNo)) continue;
    plan.targetTables.insert(e.tableNo);
    for (const auto& [range, value] : t->second.ranges) {
      for (const GrayRange& piece : SplitRange(range.first, range.second, t->second.divisionNum)) {
        // pairs counts only new (piece, table) pairs, while produced counts every piece, repeats
        // included.
        if (plan.grayRanges[piece].insert(e.tableNo).second) ++pairs;
        if (plan.grayRanges.size() > kMaxGrayRanges || pairs > kMaxRangeTablePairs || ++produced > kMaxPieces) {
          plan.overLimit = true;
          return;
        }
      }
    }
  }
  // With no piece at all, the whole of 0..255 goes to table 0.
  if (plan.grayRanges.empty()) {
    plan.grayRanges[{0, 255}].insert(0);
    return;
  }
  std::vector<GrayRange> gaps;
  const GrayRange* previous = nullptr;
  for (const auto& [range, tables] : plan.grayRanges) {
    if (!previous) {
      if (range.first > 0) gaps.emplace_back(0, range.first - 1);
    } else if (std::int64_t{previous->second} + 1 < range.first) {
      gaps.emplace_back(previous->second + 1, range.first - 1);
    }
    previous = &range;
  }
  if (previous->second < 255) gaps.emplace_back(previous->second + 1, 255);
  for (const GrayRange& g : gaps) plan.grayRanges[g].insert(0);
  // Each gap adds one more pair to the count.
  if (plan.grayRanges.size() > kMaxGrayRanges || pairs + gaps.size() > kMaxRangeTablePairs)
    plan.overLimit = true;
}

namespace {
// Numbers in ascending order, joined by commas; an empty set gives "".
std::string Join(const std::set<std::int32_t>& numbers) {
  std::string out;
  for (const std::int32_t n : numbers) {
    if (!out.empty()) out += ",";
    out += std::to_string(n);
  }
  return out;
}
}  // namespace

void TracePlan(const CorrectionPlan& plan) {
  for (const auto& [range, tables] : plan.areaRanges)
    for (const std::int32_t t : tables)
      trace::Linef("面積範囲 Begin=%-7d End=%-7d テーブル番号=%d", range.first, range.second, t);
  for (const auto& [range, tables] : plan.grayRanges) {
    char begin[16];
    std::snprintf(begin, sizeof begin, "%-3d", range.first);
    trace::Line(std::string("2値化範囲 Begin=") + begin + " End=" + std::to_string(range.second) +
                " テーブル番号=" + Join(tables));
  }
  trace::Line("処理対象テーブル番号=" +
              (plan.targetTables.empty() ? std::string("なし") : Join(plan.targetTables)));
}

bool CorrectPixel(const CorrectionTable& t, std::uint8_t& p) {
  // The first range in the table that holds p wins; later overlapping ranges are never reached.
  for (const auto& [range, value] : t.ranges) {
    if (range.first > p || p > range.second) continue;
    const double x = (t.flags & kTableAbsolute) ? value : p * value;
    // Values are 0..255 (absolute) or 0..2.55 (factor), so x always fits an int.
    int v = static_cast<std::int16_t>(static_cast<int>(x));
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    // With a factor of 1.5, pixel 120 in range 100..150 gives 180, which is clamped to 150 unless
    // kTableUnlimited is set.
    if (!(t.flags & kTableUnlimited)) v = std::clamp(v, range.first, range.second);
    p = static_cast<std::uint8_t>(v);
    return true;
  }
  return false;
}

const std::uint8_t kToneTable[256] = {
    0,   1,   3,   4,   6,   7,   8,   10,  11,  12,  13,  15,  16,  17,  18,  19,
    20,  22,  23,  24,  25,  26,  27,  29,  30,  31,  32,  33,  34,  35,  36,  37,
    39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  51,  52,  53,  54,  55,
    56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  72,
    73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,
    89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104,
    105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120,
    121, 122, 123, 124, 125, 126, 127, 128, 128, 129, 130, 131, 132, 133, 134, 135,
    136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151,
    152, 153, 154, 155, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166,
    167, 168, 169, 170, 171, 172, 173, 174, 174, 175, 176, 177, 178, 179, 180, 181,
    182, 183, 184, 185, 186, 187, 188, 189, 190, 190, 191, 192, 193, 194, 195, 196,
    197, 198, 199, 200, 201, 202, 203, 204, 204, 205, 206, 207, 208, 209, 210, 211,
    212, 213, 214, 215, 216, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226,
    227, 228, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 239, 240,
    241, 242, 243, 244, 245, 246, 247, 248, 249, 249, 250, 251, 252, 253, 254, 255};

}  // namespace grapheltor
