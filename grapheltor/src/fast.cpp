#include "fast.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "trace.h"

namespace grapheltor {
namespace {

constexpr std::size_t kMaxTablesPerRange = 16;

struct RangeInfo {
  GrayRange key;
  std::vector<std::int32_t> tables;  // ascending
  bool hasPixels = false;
  // LUT per match mask (bit k: table k of the range matches the region's area), built lazily.
  std::unordered_map<std::uint32_t, std::array<std::uint8_t, 256>> luts;
};

struct Run {
  std::int32_t x0, x1;  // inclusive
  std::int32_t row;
  std::uint16_t cls;    // 1-based range index
};

std::int32_t Find(std::vector<std::int32_t>& parent, std::int32_t i) {
  while (parent[static_cast<std::size_t>(i)] != i) {
    parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
    i = parent[static_cast<std::size_t>(i)];
  }
  return i;
}

void Unite(std::vector<std::int32_t>& parent, std::int32_t a, std::int32_t b) {
  a = Find(parent, a);
  b = Find(parent, b);
  if (a == b) return;
  if (a < b) std::swap(a, b);
  parent[static_cast<std::size_t>(a)] = b;
}

// Labels the regions of every range of one batch (ranges with disjoint masks) in one
// run-length pass and corrects them.
void CorrectBatch(const cv::Mat& source, const ConverterSettings& s, std::vector<RangeInfo>& ranges,
                  const std::array<std::uint16_t, 256>& cls, cv::Mat& w);

}  // namespace

bool CorrectRegionsFast(const cv::Mat& source, const ConverterSettings& s, const CorrectionPlan& plan,
                        cv::Mat& w) {
  if (plan.grayRanges.size() >= 0xFFFF) return false;
  std::vector<RangeInfo> ranges;
  for (const auto& [key, tables] : plan.grayRanges) {
    RangeInfo info;
    info.key = key;
    info.tables.assign(tables.begin(), tables.end());
    if (info.tables.size() > kMaxTablesPerRange) return false;
    ranges.push_back(std::move(info));
  }
  // Ranges are corrected in map order; consecutive ranges whose masks do not overlap share one
  // labelling pass (a pixel then belongs to one of them only, so their order does not matter).
  std::array<std::uint16_t, 256> cls{};
  bool empty = true;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const int lower = ranges[i].key.first & 0xFF;
    int upper = ranges[i].key.second & 0xFF;
    if (upper == 255) upper = 254;
    bool overlaps = false;
    for (int v = lower; v <= upper; ++v) overlaps = overlaps || cls[static_cast<std::size_t>(v)] != 0;
    if (overlaps) {
      CorrectBatch(source, s, ranges, cls, w);
      cls.fill(0);
    }
    for (int v = lower; v <= upper; ++v) cls[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(i + 1);
    empty = false;
  }
  if (!empty) CorrectBatch(source, s, ranges, cls, w);

  // The per-table traces of the general path, in its order.
  if (trace::IsOpen()) {
    for (const RangeInfo& r : ranges) {
      for (const std::int32_t t : r.tables) {
        if (!r.hasPixels) {
          trace::Linef("諧調範囲 テーブル番号=%-2d Begin=%-3d End=%-3d 連続領域0件", t, r.key.first,
                       r.key.second);
          continue;
        }
        trace::Linef("グレースケール補正 テーブル番号=%-2d 諧調範囲=%-3d～%-3d 開始", t, r.key.first,
                     r.key.second);
        trace::Linef("グレースケール補正 テーブル番号=%-2d 諧調範囲=%-3d～%-3d 終了", t, r.key.first,
                     r.key.second);
      }
    }
  }
  return true;
}

namespace {

void CorrectBatch(const cv::Mat& source, const ConverterSettings& s, std::vector<RangeInfo>& ranges,
                  const std::array<std::uint16_t, 256>& cls, cv::Mat& w) {
  // Runs of equal class, row by row, joined to the runs of the row above (8-connectivity).
  std::vector<Run> runs;
  runs.reserve(1 << 16);
  std::vector<std::int32_t> parent;
  parent.reserve(1 << 16);
  std::size_t prevBegin = 0, prevEnd = 0;
  for (int y = 0; y < source.rows; ++y) {
    const std::uint8_t* p = source.ptr<std::uint8_t>(y);
    const std::size_t rowBegin = runs.size();
    std::size_t j = prevBegin;
    for (int x = 0; x < source.cols;) {
      const std::uint16_t c = cls[p[x]];
      if (!c) {
        ++x;
        continue;
      }
      const int x0 = x;
      while (x < source.cols && cls[p[x]] == c) ++x;
      const auto idx = static_cast<std::int32_t>(runs.size());
      runs.push_back({x0, x - 1, y, c});
      parent.push_back(idx);
      ranges[c - 1u].hasPixels = true;
      while (j < prevEnd && runs[j].x1 < x0 - 1) ++j;
      for (std::size_t k = j; k < prevEnd && runs[k].x0 <= x; ++k)
        if (runs[k].cls == c) Unite(parent, idx, static_cast<std::int32_t>(k));
    }
    prevBegin = rowBegin;
    prevEnd = runs.size();
  }

  // Area of every region (at its root run).
  std::vector<std::int64_t> area(runs.size(), 0);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::int32_t root = Find(parent, static_cast<std::int32_t>(i));
    area[static_cast<std::size_t>(root)] += runs[i].x1 - runs[i].x0 + 1;
  }

  // Per region the LUT that composes the tables of its range, in the tables' order.
  std::vector<const std::uint8_t*> lutOf(runs.size(), nullptr);
  auto lutFor = [&](RangeInfo& r, std::int64_t a) -> const std::uint8_t* {
    std::uint32_t mask = 0;
    for (std::size_t k = 0; k < r.tables.size(); ++k) {
      const std::int32_t t = r.tables[k];
      if (t == 0) continue;
      for (const AreaEntry& e : s.areaList) {
        if (e.begin <= a && a <= e.end && e.tableNo == t) {
          mask |= 1u << k;
          break;
        }
      }
    }
    auto [it, fresh] = r.luts.try_emplace(mask);
    if (fresh) {
      for (int p = 0; p < 256; ++p) {
        auto v = static_cast<std::uint8_t>(p);
        for (std::size_t k = 0; k < r.tables.size(); ++k) {
          const auto table = s.tables.find(r.tables[k]);
          if ((mask >> k & 1u) && table != s.tables.end() && CorrectPixel(table->second, v)) continue;
          if (v < s.minimumPixel) v = static_cast<std::uint8_t>(s.minimumPixel);
          if (v > s.maximumPixel) v = static_cast<std::uint8_t>(s.maximumPixel);
        }
        it->second[static_cast<std::size_t>(p)] = v;
      }
    }
    return it->second.data();
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto root = static_cast<std::size_t>(Find(parent, static_cast<std::int32_t>(i)));
    if (!lutOf[root]) lutOf[root] = lutFor(ranges[runs[i].cls - 1u], area[root]);
    const std::uint8_t* lut = lutOf[root];
    std::uint8_t* out = w.ptr<std::uint8_t>(runs[i].row);
    for (int x = runs[i].x0; x <= runs[i].x1; ++x) out[x] = lut[out[x]];
  }
}

}  // namespace
}  // namespace grapheltor
