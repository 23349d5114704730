#include "run_correction.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "row_runs.h"
#include "trace.h"

namespace grapheltor {
namespace {

using runs::Gather;
using runs::Row;
using runs::RunFinder;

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
  std::vector<std::uint8_t> bounds;               // the values whose class differs from the one below
};

// An append-only sequence read back once, in order, in blocks: growing it never copies or needs
// one large block, and reading gives every block back once it is read.
class Sequence {
 public:
  void Push(std::uint32_t v) { PushIf(v, true); }
  // Appends v when `keep`, without a branch on it.
  void PushIf(std::uint32_t v, bool keep) {
    if (at_ == end_) Grow();
    *at_ = v;
    at_ += keep;
  }
  class Reader {
   public:
    explicit Reader(Sequence& s) : s_(s) {}
    std::uint32_t Next() {
      if (at_ == end_) Advance();
      return *at_++;
    }

   private:
    void Advance() {
      if (block_ > 0) s_.blocks_[block_ - 1].reset();
      at_ = s_.blocks_[block_].get();
      end_ = at_ + kBlock;
      ++block_;
    }
    Sequence& s_;
    std::size_t block_ = 0;
    const std::uint32_t* at_ = nullptr;
    const std::uint32_t* end_ = nullptr;
  };

 private:
  static constexpr std::size_t kBlock = 1 << 14;
  void Grow() {
    blocks_.push_back(std::make_unique<std::uint32_t[]>(kBlock));
    at_ = blocks_.back().get();
    end_ = at_ + kBlock;
  }
  std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
  std::uint32_t* at_ = nullptr;
  std::uint32_t* end_ = nullptr;
};

// Union-find over labels; a root is always the smallest label of its region, so parent[i] <= i
// and one forward sweep flattens every chain.
std::uint32_t Find(std::uint32_t* parent, std::uint32_t i) {
  std::uint32_t root = i;
  while (parent[root] != root) root = parent[root];
  while (parent[i] != root) {
    const std::uint32_t next = parent[i];
    parent[i] = root;
    i = next;
  }
  return root;
}

std::uint32_t Unite(std::uint32_t* parent, std::uint32_t a, std::uint32_t b) {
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

// Runs f(0) .. f(n - 1), f(0) on the calling thread and each other on a thread of its own (on
// the calling thread too when no thread can be started). The first exception is passed on once
// every call has ended.
template <class F>
void InParallel(std::size_t n, const F& f) {
  std::vector<std::exception_ptr> errors(n);
  std::vector<std::thread> threads;
  std::vector<std::size_t> here;
  threads.reserve(n);
  here.reserve(n);
  for (std::size_t i = 1; i < n; ++i) {
    try {
      threads.emplace_back([&f, &errors, i] {
        try {
          f(i);
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
    } catch (...) {
      here.push_back(i);
    }
  }
  try {
    f(0);
    for (const std::size_t i : here) f(i);
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

// Rows [y0, y1) labelled on their own. Label 0 stands for class 0; its table changes nothing.
struct Band {
  int y0 = 0, y1 = 0;
  Sequence runLabels;                  // label per run of a class other than 0, in scan order
  std::vector<std::uint32_t> parent;   // per label
  std::vector<std::uint32_t> area;     // per label; after AssignTables its table's index
  std::vector<std::uint8_t> labelCls;  // per label
  std::uint32_t labels = 1;            // labels in use
  std::unique_ptr<Row> first, last;    // the first and last row's runs with their labels
  std::vector<std::uint8_t> luts;      // 256 bytes per composed table
  std::vector<std::vector<std::pair<std::int32_t, std::uint32_t>>> lutIndex;  // per class: table -> lut
  std::array<bool, 256> seen{};        // classes with regions
};

// What a pass's rows hold before it: the source, white, or what the pass before wrote.
enum class Start { kSource, kWhite, kInPlace };

// Rows of a band written before the rows above them may be: kept here, a few rows per block.
class HeldRows {
 public:
  HeldRows(int y0, int cols) : y0_(y0), cols_(static_cast<std::size_t>(cols)) {}
  std::uint8_t* Row(int y) {
    const auto i = static_cast<std::size_t>(y - y0_);
    if (i / kRows >= blocks_.size()) blocks_.push_back(std::make_unique<std::uint8_t[]>(kRows * cols_));
    return blocks_[i / kRows].get() + (i % kRows) * cols_;
  }
  // Row y, which is not needed any more after the next call.
  const std::uint8_t* Take(int y) {
    const auto i = static_cast<std::size_t>(y - y0_);
    if (i % kRows == 0 && i > 0) blocks_[i / kRows - 1].reset();
    return blocks_[i / kRows].get() + (i % kRows) * cols_;
  }

 private:
  static constexpr std::size_t kRows = 16;
  int y0_;
  std::size_t cols_;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
};

class GroupPass {
 public:
  GroupPass(const cv::Mat& source, const ConverterSettings& s, std::vector<RangeInfo>& ranges,
            const Group& g, const AreaTables& areaTables, int bands)
      : source_(source), s_(s), ranges_(ranges), g_(g), areaTables_(areaTables),
        bands_(static_cast<std::size_t>(bands)) {
    for (int i = 0; i < bands; ++i) {
      bands_[static_cast<std::size_t>(i)].y0 = static_cast<int>(std::int64_t{source.rows} * i / bands);
      bands_[static_cast<std::size_t>(i)].y1 = static_cast<int>(std::int64_t{source.rows} * (i + 1) / bands);
    }
  }

  // Labels the source's regions of every class of the group.
  void Label();
  // Writes the corrected rows to `out`.
  void Write(const RowTarget& out, Start start, RowOrder order);

 private:
  void LabelBand(Band& b);
  static void Flatten(Band& b);
  void JoinBands();
  void AssignTables(Band& b);
  std::uint32_t LutFor(Band& b, std::uint32_t cls, std::uint32_t area);
  void WriteBand(Band& b, const RowTarget& out, Start start);

  const cv::Mat& source_;
  const ConverterSettings& s_;
  std::vector<RangeInfo>& ranges_;
  const Group& g_;
  const AreaTables& areaTables_;
  std::vector<Band> bands_;
};

void GroupPass::Label() {
  InParallel(bands_.size(), [&](std::size_t i) {
    LabelBand(bands_[i]);
    Flatten(bands_[i]);
  });
  JoinBands();
  for (const Band& b : bands_)
    for (std::size_t c = 1; c <= g_.ranges.size(); ++c)
      if (b.seen[c]) ranges_[g_.ranges[c - 1].front()].hasPixels = true;
}

void GroupPass::LabelBand(Band& b) {
  const int cols = source_.cols;
  RunFinder find(g_.cls, g_.bounds, cols);
  Row rowA(cols), rowB(cols);
  Row* prev = &rowA;
  Row* cur = &rowB;
  std::uint32_t next = 1;
  b.parent.assign(1, 0);
  b.area.assign(1, 0);
  b.labelCls.assign(1, 0);
  for (int y = b.y0; y < b.y1; ++y) {
    find(source_.ptr<std::uint8_t>(y), cols, *cur);
    const int n = cur->n;
    // Room for a new label per run: the next label's entries are written ahead of need.
    const std::size_t need = std::size_t{next} + static_cast<std::size_t>(n) + 1;
    if (need > b.parent.size()) {
      // Entries are only touched (made resident) as far as a row's worth ahead of need; the
      // vectors' own reserve beyond that costs no memory until it is used.
      const std::size_t size = need + static_cast<std::size_t>(cols);
      b.parent.resize(size);
      b.area.resize(size);
      b.labelCls.resize(size);
    }
    std::uint32_t* parent = b.parent.data();
    std::uint32_t* area = b.area.data();
    std::uint8_t* labelCls = b.labelCls.data();
    const std::int32_t* x0 = cur->x0.data();
    const std::int32_t* cls = cur->cls.data();
    std::uint32_t* labels = cur->label.data();
    // Class 0 takes label 0 and no area.
    if (y == b.y0) {
      for (int i = 0; i < n; ++i) {
        const std::int32_t c = cls[i];
        parent[next] = next;
        labelCls[next] = static_cast<std::uint8_t>(c);
        const std::uint32_t label = c ? next : 0;
        next += c != 0;
        area[label] += static_cast<std::uint32_t>(x0[i + 1] - x0[i]);
        labels[i] = label;
        b.runLabels.PushIf(label, c != 0);
      }
      b.first = std::make_unique<Row>(*cur);
    } else {
      // The runs above that touch a run are those from the one above its left neighbour to the
      // one above its right neighbour: mostly one to four, of which in noise no branch can
      // foresee which match. Four are compared at once; up to one match is taken without a
      // branch, more matches or more runs go the general way.
      const std::int32_t* upX0 = prev->x0.data();
      const std::int32_t* upCls = prev->cls.data();
      const std::uint32_t* upLabels = prev->label.data();
      int j = 0;  // the run above the current run's left neighbour
      for (int i = 0; i < n; ++i) {
        const std::int32_t c = cls[i], reach = x0[i + 1];
        unsigned touch, same;
        Gather(*prev, j, reach, c, touch, same);
        if (c == 0) {
          // Not labelled. Pages with much of class 0 (white paper, dithering) alternate it with
          // the others so regularly that this branch is foreseen.
          int last = j + std::countr_one(touch) - 1;
          if (upX0[j + 4] <= reach)
            for (last = j + 4; upX0[last + 1] <= reach;) ++last;
          labels[i] = 0;
          j = last - (upX0[last] == reach);
          continue;
        }
        std::uint32_t label;
        int last;  // the last run above that touches
        if (upX0[j + 4] > reach) {
          last = j + std::countr_one(touch) - 1;
          if (!(same & (same - 1))) {
            const std::uint32_t found = upLabels[j + std::countr_zero(same | 16u)];
            label = same ? found : next;
            parent[next] = next;
            labelCls[next] = static_cast<std::uint8_t>(c);
            next += same == 0;
          } else {
            label = upLabels[j + std::countr_zero(same)];
            same &= same - 1;
            do {
              const std::uint32_t other = upLabels[j + std::countr_zero(same)];
              if (other != label) label = Unite(parent, label, other);
              same &= same - 1;
            } while (same);
          }
        } else {
          label = kNoLabel;
          int k = j;
          for (; upX0[k] <= reach; ++k) {
            if (upCls[k] != c || upLabels[k] == label) continue;
            label = label == kNoLabel ? upLabels[k] : Unite(parent, label, upLabels[k]);
          }
          last = k - 1;
          if (label == kNoLabel) {
            label = next;
            parent[next] = next;
            labelCls[next] = static_cast<std::uint8_t>(c);
            ++next;
          }
        }
        area[label] += static_cast<std::uint32_t>(reach - x0[i]);
        labels[i] = label;
        b.runLabels.Push(label);
        // The next run's left neighbour is this run's last pixel.
        j = last - (upX0[last] == reach);
      }
    }
    std::swap(prev, cur);
  }
  b.last = std::make_unique<Row>(*prev);
  b.labels = next;
}

// Every label's parent becomes its root, and the roots hold their regions' areas.
void GroupPass::Flatten(Band& b) {
  std::uint32_t* parent = b.parent.data();
  std::uint32_t* area = b.area.data();
  for (std::uint32_t i = 1; i < b.labels; ++i) parent[i] = parent[parent[i]];
  for (std::uint32_t i = 1; i < b.labels; ++i) {
    const std::uint32_t p = parent[i];
    area[p] += p != i ? area[i] : 0;
    b.seen[b.labelCls[i]] = true;
  }
}

// Regions that cross the edge between two bands: the roots on either side are joined, and every
// root of a joined region gets the whole region's area.
void GroupPass::JoinBands() {
  if (bands_.size() < 2) return;
  std::unordered_map<std::uint64_t, std::uint32_t> index;  // (band, root) -> node
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> parent;
  const auto node = [&](std::size_t band, std::uint32_t label) {
    const std::uint32_t root = bands_[band].parent[label];
    const std::uint64_t key = std::uint64_t{band} << 32 | root;
    const auto [it, fresh] = index.try_emplace(key, static_cast<std::uint32_t>(keys.size()));
    if (fresh) {
      keys.push_back(key);
      parent.push_back(it->second);
    }
    return it->second;
  };
  for (std::size_t band = 1; band < bands_.size(); ++band) {
    const Row& above = *bands_[band - 1].last;
    const Row& below = *bands_[band].first;
    std::size_t j = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(below.n); ++i) {
      const std::int32_t c = below.cls[i];
      while (above.x0[j + 1] < below.x0[i]) ++j;  // to the run above the left neighbour
      if (c == 0) continue;
      for (std::size_t k = j; above.x0[k] <= below.x0[i + 1]; ++k) {
        if (above.cls[k] != c) continue;
        const std::uint32_t a = node(band - 1, above.label[k]), b = node(band, below.label[i]);
        Unite(parent.data(), a, b);
      }
    }
  }
  std::vector<std::uint32_t> area(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    area[i] = bands_[keys[i] >> 32].area[static_cast<std::uint32_t>(keys[i])];
  for (std::size_t i = 0; i < keys.size(); ++i) parent[i] = parent[parent[i]];
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (parent[i] != i) area[parent[i]] += area[i];
  for (std::size_t i = 0; i < keys.size(); ++i)
    bands_[keys[i] >> 32].area[static_cast<std::uint32_t>(keys[i])] = area[parent[i]];
}

// Gives every label its region's composed table.
void GroupPass::AssignTables(Band& b) {
  b.luts.resize(256);
  for (int p = 0; p < 256; ++p) b.luts[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p);
  b.lutIndex.assign(g_.ranges.size() + 1, {});
  const std::uint32_t* parent = b.parent.data();
  std::uint32_t* area = b.area.data();
  area[0] = 0;
  for (std::uint32_t i = 1; i < b.labels; ++i) {
    if (parent[i] == i) {
      area[i] = LutFor(b, b.labelCls[i], area[i]);
    } else {
      area[i] = area[parent[i]];
    }
  }
}

std::uint32_t GroupPass::LutFor(Band& b, std::uint32_t cls, std::uint32_t area) {
  const std::int32_t t = areaTables_(area);
  for (const auto& [table, index] : b.lutIndex[cls])
    if (table == t) return index;
  const auto index = static_cast<std::uint32_t>(b.luts.size() / 256);
  b.lutIndex[cls].emplace_back(t, index);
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
    b.luts.push_back(v);
  }
  return index;
}

void GroupPass::WriteBand(Band& b, const RowTarget& out, Start start) {
  const int cols = source_.cols;
  RunFinder find(g_.cls, g_.bounds, cols);
  Row runs(cols);
  std::vector<std::uint8_t> before;
  if (start != Start::kSource) before.assign(static_cast<std::size_t>(cols), 255);
  Sequence::Reader labels(b.runLabels);
  const std::uint8_t* luts = b.luts.data();
  const std::uint32_t* table = b.area.data();
  const std::int32_t* x0 = runs.x0.data();
  const std::int32_t* cls = runs.cls.data();
  for (int y = b.y0; y < b.y1; ++y) {
    const std::uint8_t* src = source_.ptr<std::uint8_t>(y);
    std::uint8_t* row = out(y);
    const std::uint8_t* from = src;
    if (start == Start::kSource) {
      std::memcpy(row, src, static_cast<std::size_t>(cols));
    } else {
      if (start == Start::kInPlace) {
        std::memcpy(before.data(), row, static_cast<std::size_t>(cols));
      } else {
        std::memset(row, 255, static_cast<std::size_t>(cols));
      }
      from = before.data();
    }
    find(src, cols, runs);
    for (int i = 0; i < runs.n; ++i) {
      int x = x0[i];
      const int end = x0[i + 1];
      if (cls[i] == 0) {
        // The row's pixels stay; only what the run before wrote past its end is undone. Pages
        // with much of class 0 alternate it with the others regularly enough for this branch.
        if (end + 3 < cols) {
          std::memcpy(row + x, from + x, 4);
        } else {
          std::memcpy(row + x, from + x, static_cast<std::size_t>(end - x));
        }
        continue;
      }
      const std::uint8_t* lut = luts + std::size_t{table[labels.Next()]} * 256;
      if (end + 3 < cols) {
        // Four pixels at a time, past the run's end: the runs after it write those again.
        do {
          row[x] = lut[from[x]];
          row[x + 1] = lut[from[x + 1]];
          row[x + 2] = lut[from[x + 2]];
          row[x + 3] = lut[from[x + 3]];
          x += 4;
        } while (x < end);
      } else {
        for (; x < end; ++x) row[x] = lut[from[x]];
      }
    }
  }
}

void GroupPass::Write(const RowTarget& out, Start start, RowOrder order) {
  const std::size_t n = bands_.size();
  if (order == RowOrder::kAnyOrder) {
    InParallel(n, [&](std::size_t i) {
      AssignTables(bands_[i]);
      WriteBand(bands_[i], out, start);
    });
    return;
  }
  if (n == 1 || start == Start::kInPlace) {
    for (Band& b : bands_) {
      AssignTables(b);
      WriteBand(b, out, start);
    }
    return;
  }
  // The first band goes out as it is written; the others wait until it is complete.
  std::vector<HeldRows> held;
  held.reserve(n);
  for (const Band& b : bands_) held.emplace_back(b.y0, source_.cols);
  InParallel(n, [&](std::size_t i) {
    AssignTables(bands_[i]);
    if (i == 0) {
      WriteBand(bands_[i], out, start);
    } else {
      WriteBand(bands_[i], [&held, i](int y) { return held[i].Row(y); }, start);
    }
  });
  for (std::size_t i = 1; i < n; ++i)
    for (int y = bands_[i].y0; y < bands_[i].y1; ++y)
      std::memcpy(out(y), held[i].Take(y), static_cast<std::size_t>(source_.cols));
}

// Pages from this size are worked on in bands on two threads: below, starting a thread costs
// more than it saves.
constexpr std::int64_t kBandsFrom = std::int64_t{1} << 20;
// Two bands: the held rows of an ordered target grow with every further band.
constexpr int kMaxBands = 2;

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
    const MaskBounds b = RangeMaskBounds(key.first, key.second);
    info.lower = b.lower;
    info.upper = b.upper;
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
      for (int v = 1; v < 256; ++v)
        if (g.cls[static_cast<std::size_t>(v)] != g.cls[static_cast<std::size_t>(v - 1)])
          g.bounds.push_back(static_cast<std::uint8_t>(v));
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

void FastCorrection::Run(const cv::Mat& source, bool startWhite, const RowTarget& out, RowOrder order) {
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
  int bands = 1;
  if (bands_ > 0) {
    bands = std::max(1, std::min(bands_, source.rows));
  } else if (std::int64_t{source.rows} * source.cols >= kBandsFrom && std::thread::hardware_concurrency() > 1) {
    bands = std::min(kMaxBands, source.rows);
  }
  for (std::size_t gi = 0; gi < impl_->groups.size(); ++gi) {
    GroupPass pass(source, s_, ranges, impl_->groups[gi], areaTables, bands);
    pass.Label();
    pass.Write(out, gi > 0 ? Start::kInPlace : startWhite ? Start::kWhite : Start::kSource, order);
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
