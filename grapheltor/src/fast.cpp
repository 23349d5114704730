#include "fast.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "trace.h"

namespace grapheltor {
namespace {

constexpr std::uint32_t kNoLabel = std::numeric_limits<std::uint32_t>::max();

struct RangeInfo {
  GrayRange key;
  int lower = 0, upper = -1;         // the mask's values; empty when lower > upper
  std::vector<std::int32_t> tables;  // ascending
  bool hasPixels = false;
};

// Ranges labelled by one pass: a partition of the gray scale into classes (disjoint value
// intervals) and, per class, the ranges applied to its regions in plan order.
struct Group {
  std::array<std::uint8_t, 256> cls{};            // class per value; 0: in no range
  std::vector<std::vector<std::size_t>> ranges;   // per class - 1
};

// A maximal horizontal run of one class within a row; x1 is exclusive.
struct Run {
  std::int32_t x0, x1;
  std::uint32_t label;
  std::uint32_t cls;
};

// The class of every pixel of a row.
void ClassRow(const std::uint8_t* p, int cols, const std::uint8_t* cls, std::uint8_t* out) {
  for (int x = 0; x < cols; ++x) out[x] = cls[p[x]];
}

// The runs of classes other than 0 in a row of classes. Class changes are found eight pixels at
// a time: equal neighbours give zero bytes in the XOR of the row with itself shifted by one.
int RowRuns(const std::uint8_t* c, int cols, Run* out) {
  static_assert(std::endian::native == std::endian::little, "byte order of the run search");
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kHigh = 0x8080808080808080ULL;
  int n = 0, start = 0;
  const auto close = [&](int end) {
    if (c[start]) out[n++] = {start, end, kNoLabel, c[start]};
    start = end;
  };
  int x = 1;
  for (; x + 8 <= cols; x += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, c + x, 8);
    std::memcpy(&b, c + x - 1, 8);
    const std::uint64_t d = a ^ b;
    if (!d) continue;
    std::uint64_t changed = (((d & kLow7) + kLow7) | d) & kHigh;  // top bit of every non-zero byte
    while (changed) {
      close(x + (std::countr_zero(changed) >> 3));
      changed &= changed - 1;
    }
  }
  for (; x < cols; ++x)
    if (c[x] != c[x - 1]) close(x);
  close(cols);
  return n;
}

// An append-only sequence read back in order, in blocks: growing it never copies or needs one
// large block.
class Sequence {
 public:
  void Push(std::uint32_t v) {
    if (fill_ == kBlock) {
      blocks_.push_back(std::make_unique<std::uint32_t[]>(kBlock));
      fill_ = 0;
    }
    blocks_.back()[fill_++] = v;
  }
  // Reading from the start.
  class Reader {
   public:
    explicit Reader(const Sequence& s) : s_(s) {}
    std::uint32_t Next() {
      if (pos_ == kBlock) {
        ++block_;
        pos_ = 0;
      }
      return s_.blocks_[block_][pos_++];
    }

   private:
    const Sequence& s_;
    std::size_t block_ = 0, pos_ = 0;
  };

 private:
  static constexpr std::size_t kBlock = 1 << 14;
  std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
  std::size_t fill_ = kBlock;
};

// Union-find over provisional labels; a root is always the smallest label of its region, so
// parent[i] <= i and one forward sweep flattens every chain.
std::uint32_t Find(std::vector<std::uint32_t>& parent, std::uint32_t i) {
  std::uint32_t root = i;
  while (parent[root] != root) root = parent[root];
  while (parent[i] != root) {
    const std::uint32_t next = parent[i];
    parent[i] = root;
    i = next;
  }
  return root;
}

std::uint32_t Unite(std::vector<std::uint32_t>& parent, std::uint32_t a, std::uint32_t b) {
  a = Find(parent, a);
  b = Find(parent, b);
  if (a == b) return a;
  if (a > b) std::swap(a, b);
  parent[b] = a;
  return a;
}

// The table number of the AreaList entry whose area range holds `area` (0: none). The list is
// normalised: entries are contiguous, disjoint and sorted, so the first entry that ends at or
// above the area is the only one that can hold it.
class AreaTables {
 public:
  explicit AreaTables(const std::vector<AreaEntry>& list) : list_(list) {
    small_.resize(kSmall);
    for (std::uint32_t a = 0; a < kSmall; ++a) small_[a] = Lookup(a);
  }
  std::int32_t operator()(std::uint32_t area) const { return area < kSmall ? small_[area] : Lookup(area); }

 private:
  static constexpr std::uint32_t kSmall = 4096;
  std::int32_t Lookup(std::uint32_t area) const {
    const auto a = static_cast<std::int64_t>(area);
    const auto it = std::lower_bound(list_.begin(), list_.end(), a,
                                     [](const AreaEntry& e, std::int64_t v) { return e.end < v; });
    if (it == list_.end() || it->begin > a) return 0;
    return it->tableNo;
  }
  const std::vector<AreaEntry>& list_;
  std::vector<std::int32_t> small_;
};

// The AreaList as NormaliseAreaList leaves it.
bool Normalised(const std::vector<AreaEntry>& list) {
  std::int64_t next = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].begin != next) return false;
    if (i > 0 && list[i].end < list[i - 1].end) return false;
    next = std::min<std::int64_t>(std::int64_t{list[i].end} + 1, std::numeric_limits<std::int32_t>::max());
  }
  return true;
}

class GroupPass {
 public:
  GroupPass(const cv::Mat& source, const ConverterSettings& s, std::vector<RangeInfo>& ranges,
            const Group& g, const AreaTables& areaTables)
      : source_(source), s_(s), ranges_(ranges), g_(g), areaTables_(areaTables) {}

  // Labels the source's regions of every class of the group.
  void Label();
  // Writes the corrected rows into `out`, starting from the source (from white with
  // startWhite), or from what an earlier pass left there when `inPlace`.
  void Write(const RowTarget& out, bool startWhite, bool inPlace);

 private:
  std::uint32_t LutFor(std::uint32_t cls, std::uint32_t area);

  const cv::Mat& source_;
  const ConverterSettings& s_;
  std::vector<RangeInfo>& ranges_;
  const Group& g_;
  const AreaTables& areaTables_;

  Sequence runLabels_;                    // provisional label per run, in scan order
  std::vector<std::uint32_t> parent_;     // per provisional label
  std::vector<std::uint32_t> area_;       // per provisional label; later its table index
  std::vector<std::uint8_t> labelCls_;    // per provisional label
  std::vector<std::uint8_t> luts_;        // 256 bytes per composed table
  std::unordered_map<std::uint64_t, std::uint32_t> lutIndex_;
};

void GroupPass::Label() {
  const int cols = source_.cols;
  std::vector<Run> prev(static_cast<std::size_t>(cols)), cur(static_cast<std::size_t>(cols));
  std::vector<std::uint8_t> classes(static_cast<std::size_t>(cols));
  int prevN = 0;
  const std::uint8_t* cls = g_.cls.data();
  for (int y = 0; y < source_.rows; ++y) {
    ClassRow(source_.ptr<std::uint8_t>(y), cols, cls, classes.data());
    const int n = RowRuns(classes.data(), cols, cur.data());
    int j = 0;
    for (int i = 0; i < n; ++i) {
      Run& r = cur[static_cast<std::size_t>(i)];
      // Runs of the row above that end before this run's left neighbour touch none of it.
      while (j < prevN && prev[static_cast<std::size_t>(j)].x1 < r.x0) ++j;
      std::uint32_t label = kNoLabel;
      for (int k = j; k < prevN && prev[static_cast<std::size_t>(k)].x0 <= r.x1; ++k) {
        const Run& q = prev[static_cast<std::size_t>(k)];
        if (q.cls != r.cls || q.label == label) continue;
        label = label == kNoLabel ? q.label : Unite(parent_, label, q.label);
      }
      if (label == kNoLabel) {
        label = static_cast<std::uint32_t>(parent_.size());
        parent_.push_back(label);
        area_.push_back(0);
        labelCls_.push_back(static_cast<std::uint8_t>(r.cls));
      }
      r.label = label;
      area_[label] += static_cast<std::uint32_t>(r.x1 - r.x0);
      runLabels_.Push(label);
    }
    std::swap(prev, cur);
    prevN = n;
  }
  // Flatten, sum the areas at the roots, then give every label its region's composed table.
  const std::size_t labels = parent_.size();
  for (std::size_t i = 0; i < labels; ++i) parent_[i] = parent_[parent_[i]];
  for (std::size_t i = 0; i < labels; ++i)
    if (parent_[i] != i) area_[parent_[i]] += area_[i];
  for (std::size_t i = 0; i < labels; ++i)
    area_[i] = parent_[i] == i ? LutFor(labelCls_[i], area_[i]) : area_[parent_[i]];
  for (std::size_t i = 0; i < labels; ++i) ranges_[g_.ranges[labelCls_[i] - 1u].front()].hasPixels = true;
}

std::uint32_t GroupPass::LutFor(std::uint32_t cls, std::uint32_t area) {
  const std::int32_t t = areaTables_(area);
  const std::uint64_t key = std::uint64_t{cls} << 32 | static_cast<std::uint32_t>(t);
  const auto [it, fresh] = lutIndex_.try_emplace(key, static_cast<std::uint32_t>(luts_.size() / 256));
  if (!fresh) return it->second;
  std::array<std::uint8_t, 256> lut;
  for (int p = 0; p < 256; ++p) {
    auto v = static_cast<std::uint8_t>(p);
    for (const std::size_t ri : g_.ranges[cls - 1u]) {
      for (const std::int32_t table : ranges_[ri].tables) {
        if (t != 0 && table == t) {
          const auto found = s_.tables.find(table);
          if (found != s_.tables.end() && CorrectPixel(found->second, v)) continue;
        }
        if (v < s_.minimumPixel) v = static_cast<std::uint8_t>(s_.minimumPixel);
        if (v > s_.maximumPixel) v = static_cast<std::uint8_t>(s_.maximumPixel);
      }
    }
    lut[static_cast<std::size_t>(p)] = v;
  }
  luts_.insert(luts_.end(), lut.begin(), lut.end());
  return it->second;
}

void GroupPass::Write(const RowTarget& out, bool startWhite, bool inPlace) {
  const int cols = source_.cols;
  std::vector<Run> runs(static_cast<std::size_t>(cols));
  std::vector<std::uint8_t> classes(static_cast<std::size_t>(cols));
  const std::uint8_t* cls = g_.cls.data();
  Sequence::Reader labels(runLabels_);
  for (int y = 0; y < source_.rows; ++y) {
    const std::uint8_t* src = source_.ptr<std::uint8_t>(y);
    std::uint8_t* row = out(y);
    if (!inPlace) {
      if (startWhite) {
        std::memset(row, 255, static_cast<std::size_t>(cols));
      } else {
        std::memcpy(row, src, static_cast<std::size_t>(cols));
      }
    }
    ClassRow(src, cols, cls, classes.data());
    const int n = RowRuns(classes.data(), cols, runs.data());
    for (int i = 0; i < n; ++i) {
      const Run& r = runs[static_cast<std::size_t>(i)];
      const std::uint8_t* lut = luts_.data() + std::size_t{area_[labels.Next()]} * 256;
      for (int x = r.x0; x < r.x1; ++x) row[x] = lut[row[x]];
    }
  }
}

}  // namespace

struct FastCorrection::Impl {
  std::vector<RangeInfo> ranges;
  std::vector<Group> groups;
};

FastCorrection::FastCorrection(const ConverterSettings& s, const CorrectionPlan& plan)
    : s_(s), impl_(std::make_unique<Impl>()) {
  if (!Normalised(s.areaList)) return;
  applies_ = true;
  std::vector<RangeInfo>& ranges = impl_->ranges;
  for (const auto& [key, tables] : plan.grayRanges) {
    RangeInfo info;
    info.key = key;
    info.lower = key.first & 0xFF;
    info.upper = key.second & 0xFF;
    if (info.upper == 255) info.upper = 254;
    info.tables.assign(tables.begin(), tables.end());
    ranges.push_back(std::move(info));
  }

  // Batches of consecutive ranges with disjoint masks, in plan order.
  std::vector<std::vector<std::size_t>> batches;
  std::array<bool, 256> taken{};
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const RangeInfo& r = ranges[i];
    if (r.lower > r.upper) continue;  // an empty mask has no regions and changes nothing
    bool overlaps = batches.empty();
    for (int v = r.lower; v <= r.upper && !overlaps; ++v) overlaps = taken[static_cast<std::size_t>(v)];
    if (overlaps) {
      batches.emplace_back();
      taken.fill(false);
    }
    for (int v = r.lower; v <= r.upper; ++v) taken[static_cast<std::size_t>(v)] = true;
    batches.back().push_back(i);
  }
  // Groups: consecutive batches over the same partition share their labelling.
  std::array<std::int16_t, 256> lastPartition{};
  for (std::vector<std::size_t>& batch : batches) {
    std::sort(batch.begin(), batch.end(),
              [&](std::size_t a, std::size_t b) { return ranges[a].lower < ranges[b].lower; });
    std::array<std::int16_t, 256> part;
    part.fill(-1);
    for (const std::size_t i : batch)
      for (int v = ranges[i].lower; v <= ranges[i].upper; ++v)
        part[static_cast<std::size_t>(v)] = static_cast<std::int16_t>(ranges[i].lower);
    if (impl_->groups.empty() || part != lastPartition) {
      Group g;
      for (const std::size_t i : batch) {
        g.ranges.push_back({i});
        for (int v = ranges[i].lower; v <= ranges[i].upper; ++v)
          g.cls[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(g.ranges.size());
      }
      impl_->groups.push_back(std::move(g));
      lastPartition = part;
    } else {
      // The same intervals in the same order: class k takes this batch's k-th range next.
      for (std::size_t k = 0; k < batch.size(); ++k) impl_->groups.back().ranges[k].push_back(batch[k]);
    }
  }
}

FastCorrection::~FastCorrection() = default;

std::size_t FastCorrection::Passes() const { return std::max<std::size_t>(1, impl_->groups.size()); }

void FastCorrection::Run(const cv::Mat& source, bool startWhite, const RowTarget& out) {
  std::vector<RangeInfo>& ranges = impl_->ranges;
  const AreaTables areaTables(s_.areaList);
  if (impl_->groups.empty()) {
    for (int y = 0; y < source.rows; ++y) {
      std::uint8_t* row = out(y);
      if (startWhite) {
        std::memset(row, 255, static_cast<std::size_t>(source.cols));
      } else {
        std::memcpy(row, source.ptr<std::uint8_t>(y), static_cast<std::size_t>(source.cols));
      }
    }
  }
  for (std::size_t gi = 0; gi < impl_->groups.size(); ++gi) {
    GroupPass pass(source, s_, ranges, impl_->groups[gi], areaTables);
    pass.Label();
    pass.Write(out, startWhite, gi > 0);
  }
  // A range merged into a group shares its class's pixels.
  for (const Group& g : impl_->groups)
    for (const auto& seq : g.ranges)
      for (const std::size_t ri : seq) ranges[ri].hasPixels = ranges[seq.front()].hasPixels;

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
}

}  // namespace grapheltor
