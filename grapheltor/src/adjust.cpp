/*
 * Shifts and resizes an 8-bit gray raster for printing, filling every uncovered pixel with white
 * (255). There are three steps: an origin translation; a vertical stretch that evenly doubles or
 * drops rows inside column strips whose displacement steps from the left value to the right one;
 * and a horizontal shear whose row shift grows down the page. AdjustRasterReference performs these
 * steps one after another on whole matrices. AdjustmentMap plans the same strips and per-row
 * shifts once, then builds any output row directly from source rows. StreamedAdjustment feeds that
 * map one source row at a time through a ring buffer sized by the map's window, and writes each
 * output row once every source row it reads has arrived.
 */
#include "adjust.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>

#include "trace.h"

namespace grapheltor {
namespace {

// Pixels per inch on each axis, used only to turn pixel counts into millimetres for the traces:
// 300 pixels across and 305 pixels along are each 25.4 mm.
constexpr double kDpiShort = 300.0;  // X, across the paper
constexpr double kDpiLong = 305.0;   // Y, along the feed
double MmX(std::int64_t px) { return static_cast<double>(px) / kDpiShort * 25.4; }
double MmY(std::int64_t px) { return static_cast<double>(px) / kDpiLong * 25.4; }

// Where the adjustment's traces go: to the log at once, or held for the caller to write after
// the traces that must come first.
class Traces {
 public:
  // With a null vector the lines go straight to the trace log; otherwise they are appended to
  // *held in order. Nothing is recorded while the log is closed.
  explicit Traces(std::vector<std::string>* held = nullptr) : held_(held) {}
  void Line(const std::string& text) const {
    if (!trace::IsOpen()) return;
    if (held_) {
      held_->push_back(text);
    } else {
      trace::Line(text);
    }
  }
  // Formats only when the log is open, so calls made while it is closed do no formatting work.
  template <class... Args>
  void Linef(const char* format, Args... args) const {
    if (trace::IsOpen()) Line(trace::Format(format, args...));
  }

 private:
  std::vector<std::string>* held_;
};

// Writes nothing unless logOutput is set; the message carries the raster size and the three size
// parameters.
void TraceParameterError(const Traces& out, bool logOutput, int cols, int rows, const AdjustmentParameters& a) {
  if (!logOutput) return;
  out.Line("画像サイズ調整、パラメータ異常：\n 入力画像 (width=" + std::to_string(cols) +
              "height=" + std::to_string(rows) + ")\n パラメータ (X軸調整=" + std::to_string(a.xAxis) +
              " Y軸調整(左)=" + std::to_string(a.yAxisLeft) + " Y軸調整(右)=" +
              std::to_string(a.yAxisRight) + ")");
}

// Rows of a strip with displacement d: |d| rows doubled (d > 0) or left out (d < 0), evenly.
std::vector<std::int32_t> StripRows(int rows, std::int64_t d) {
  std::vector<std::int32_t> out;
  if (d == 0) {
    out.resize(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) out[static_cast<std::size_t>(i)] = i;
    return out;
  }
  std::int64_t remaining = d < 0 ? -d : d;
  // Rows interval, 2·interval, ... are doubled or dropped until |d| have been; e.g. rows 10, d 2:
  // interval ceil(10/3) = 4, giving 0,1,2,3,4,4,5,6,7,8,8,9 (12 rows), while d -2 gives
  // 0,1,2,3,5,6,7,9 (8 rows).
  std::int64_t interval = static_cast<std::int64_t>(std::ceil(static_cast<double>(rows) / (static_cast<double>(remaining) + 1)));
  // The interval is 0 only for 0 rows; the guard keeps the modulo below from dividing by zero.
  if (interval == 0) interval = 1;
  out.reserve(static_cast<std::size_t>(rows + (d > 0 ? std::min<std::int64_t>(remaining, rows) : 0)));
  for (int i = 0; i < rows; ++i) {
    if (remaining > 0 && i > 0 && i % interval == 0) {
      --remaining;
      if (d > 0) {
        out.push_back(i);
        out.push_back(i);
      }
      continue;
    }
    out.push_back(i);
  }
  return out;
}

// Columns [begin, end) of the raster and the row displacement d applied to them.
struct StripPlan {
  int begin, end;
  std::int64_t d;
};

// The strips of the vertical stretch with their traces; false for the degenerate width 0.
bool PlanStrips(const Traces& out, int cols, std::int64_t l, std::int64_t rt, std::vector<StripPlan>& strips) {
  const std::int64_t m = std::llabs(l - rt);
  // Strips are f columns wide, one per displacement step; e.g. cols 10, left 0, right 2: m 2, f 3,
  // giving strips [0,3) d 0, [3,6) d 1, [6,9) d 2, [9,10) d 2. f is 0 when there are more steps
  // than columns; equal values give a single strip.
  const std::int64_t f = m ? cols / (m + 1) : cols;
  if (f == 0) return false;
  const int step = l < rt ? 1 : -1;
  out.Linef("Y軸変位(左)=%dpixel(%.1fmm) Y軸変位(右)=%dpixel(%.1fmm) X増分=%dpixel(%.1fmm)",
               static_cast<int>(l), MmY(l), static_cast<int>(rt), MmY(rt), static_cast<int>(f), MmX(f));
  std::int64_t d = l;
  for (std::int64_t s = 0;;) {
    const std::int64_t e = std::min<std::int64_t>(s + f, cols);
    if (e == cols) d = rt;
    strips.push_back({static_cast<int>(s), static_cast<int>(e), d});
    out.Linef("Y軸調整 変位=%dpixel(%.1fmm) X範囲=%d～%dpixel(%.1f～%.1fmm)", static_cast<int>(d),
                 MmY(d), static_cast<int>(s), static_cast<int>(e), MmX(s), MmX(e));
    if (e == cols) break;
    s = e;
    d += step;
    if (m != 0) d = step > 0 ? std::min(d, rt) : std::max(d, rt);
  }
  return true;
}

// The per-row shifts of the horizontal shear with their traces; false when the spacing of the
// extra steps would be 0.
bool PlanShear(const Traces& out, int rows, std::int64_t x, std::vector<std::int32_t>& shifts) {
  const std::int64_t m = std::llabs(x);
  // u spaces the |x| main steps, v counts the steps that spacing cannot fit, added every w rows,
  // and a is the pixels per step; e.g. rows 10, x 2: u 4, v 0, a 1, giving shifts
  // 0,0,0,0,1,1,1,1,2,2, because a main step within u of the bottom jumps straight to m.
  std::int64_t u = static_cast<std::int64_t>(std::ceil(static_cast<double>(rows) / (static_cast<double>(m) + 1)));
  if (u == 0) u = 1;
  const std::int64_t v = m - rows / u;
  std::int64_t w = 0;
  if (v >= 1) {
    w = rows / (v + 1);
    if (w == 0) return false;
  }
  const std::int64_t a = static_cast<std::int64_t>(std::ceil(static_cast<double>(m) / rows / static_cast<double>(u)));
  out.Linef("X軸調整 変位総量=%dpixel(%.2fmm) Y軸間隔=%dpixel(%.1fmm) X軸増分=%dpixel(%.1fmm)",
               static_cast<int>(x), MmX(x), static_cast<int>(u), MmY(u), static_cast<int>(a), MmX(a));
  std::int64_t shift = 0, remaining = m;
  out.Linef("X軸調整 Y=%dpixel(%.1fmm) 変位=%dpixel(%.2fmm)", 0, MmY(0), 0, MmX(0));
  shifts.resize(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    if (v >= 1 && i > 0 && i % w == 0) shift += a;
    if (remaining > 0 && i > 0 && i % u == 0) {
      --remaining;
      shift = i + u >= rows ? m : shift + a;
      out.Linef("X軸調整 Y=%dpixel(%.1fmm) 変位=%dpixel(%.2fmm)", i, MmY(i), static_cast<int>(shift),
                   MmX(shift));
    }
    // A shift beyond the width moves the whole row out: no pixel of it stays.
    shifts[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::min<std::int64_t>(shift, 0x7FFFFFFF));
  }
  return true;
}

// The horizontal value may not exceed the width and neither vertical value the height, both
// measured on the unadjusted raster.
bool ParametersFit(int cols, int rows, const AdjustmentParameters& a) {
  return std::llabs(std::int64_t{a.xAxis}) <= cols && a.yAxisLeft <= rows && a.yAxisRight <= rows;
}

bool Sized(const AdjustmentParameters& a) { return a.xAxis || a.yAxisLeft || a.yAxisRight; }
bool AnyAdjustment(const AdjustmentParameters& a) { return a.originX || a.originY || Sized(a); }

// Size adjustment of v in the documented order; false on a parameter error.
bool SizeAdjustReference(cv::Mat& v, const AdjustmentParameters& a, bool logOutput) {
  if (!Sized(a)) return true;
  const int cols = v.cols;
  if (!ParametersFit(cols, v.rows, a)) {
    TraceParameterError(Traces(), logOutput, cols, v.rows, a);
    return false;
  }
  // result shares v's buffer until a step replaces it with a new matrix; v is rebound only after
  // every step succeeded.
  cv::Mat result = v;
  if (a.yAxisLeft || a.yAxisRight) {
    std::vector<StripPlan> plan;
    if (!PlanStrips(Traces(), cols, a.yAxisLeft, a.yAxisRight, plan)) {
      TraceParameterError(Traces(), logOutput, cols, v.rows, a);
      return false;
    }
    std::vector<cv::Mat> strips;
    int height = 0;
    // Each strip takes its columns with rows doubled or dropped by StripRows. The strips end up
    // with different heights, so the stretched raster is as tall as the tallest and leaves white
    // below the shorter ones.
    for (const StripPlan& p : plan) {
      const cv::Mat columns = result.colRange(p.begin, std::max(p.end, p.begin + 1));
      cv::Mat strip;
      if (p.d == 0) {
        strip = columns.clone();
      } else {
        for (std::int32_t r : StripRows(result.rows, p.d)) strip.push_back(columns.row(r).clone());
      }
      height = std::max(height, strip.rows);
      strips.push_back(strip);
    }
    cv::Mat stretched(height, cols, CV_8UC1, cv::Scalar(255));
    for (std::size_t k = 0; k < strips.size(); ++k)
      if (!strips[k].empty())
        strips[k].copyTo(stretched(cv::Rect(plan[k].begin, 0, strips[k].cols, strips[k].rows)));
    result = stretched;
  }
  // The shear works on the stretched rows: positive values move rows right and negative values
  // left. The shift is clamped to the width, so a row can be emptied entirely.
  if (a.xAxis) {
    std::vector<std::int32_t> shifts;
    if (!PlanShear(Traces(), result.rows, a.xAxis, shifts)) {
      TraceParameterError(Traces(), logOutput, cols, v.rows, a);
      return false;
    }
    cv::Mat sheared(result.rows, cols, CV_8UC1);
    for (int i = 0; i < result.rows; ++i) {
      const int shift = std::min(shifts[static_cast<std::size_t>(i)], cols);
      const std::uint8_t* src = result.ptr<std::uint8_t>(i);
      std::uint8_t* dst = sheared.ptr<std::uint8_t>(i);
      for (int x = 0; x < cols; ++x) {
        if (a.xAxis > 0) {
          dst[x] = x < shift ? 255 : src[x - shift];
        } else {
          dst[x] = x < cols - shift ? src[x + shift] : 255;
        }
      }
    }
    result = sheared;
  }
  v = result;
  return true;
}

}  // namespace

void AdjustRasterReference(cv::Mat& r, const AdjustmentParameters& a, bool logOutput, bool dumps) {
  if (r.empty()) return;
  const bool dumpSteps = dumps && AnyAdjustment(a);
  // v shares r's buffer, and copyTo into a matrix of the same size and type writes into that
  // buffer, so r keeps the origin shift even when the size step is absent or fails.
  cv::Mat v = r;
  if (a.originX || a.originY) {
    if (dumpSteps) trace::DumpImage(v, "原点移動前");
    // A pure translation: output (x, y) takes source (x - originX, y - originY), using the nearest
    // pixel and white outside the raster.
    const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, a.originX, 0, 1, a.originY);
    cv::Mat shifted;
    cv::warpAffine(v, shifted, m, v.size(), cv::INTER_NEAREST | cv::WARP_FILL_OUTLIERS,
                   cv::BORDER_CONSTANT, cv::Scalar(255));
    shifted.copyTo(v);
    if (dumpSteps) trace::DumpImage(v, "原点移動後");
  }
  if (dumpSteps) trace::DumpImage(v, "サイズ調整前");
  if (!SizeAdjustReference(v, a, logOutput)) return;
  if (dumpSteps) trace::DumpImage(v, "サイズ調整後");
  if (v.data == r.data) return;  // nothing changed size
  // The size step produced a new matrix whose height may differ; the result keeps r's size,
  // cutting rows beyond r.rows or leaving white below.
  cv::Mat out(r.size(), CV_8UC1, cv::Scalar(255));
  const int keep = std::min(v.rows, r.rows);
  v.rowRange(0, keep).copyTo(out.rowRange(0, keep));
  r = out;
}

namespace {
// The strip of columns [begin, end) with displacement d, as StripRows builds it.
void StripShape(int rows, std::int64_t d, std::int64_t& interval, std::int64_t& count, std::int64_t& height) {
  // Gives the shape of StripRows' output without building it: only rows interval, 2·interval, ...
  // below rows can change, so count is min(|d|, (rows-1)/interval); e.g. rows 10, d 2: interval 4,
  // count 2, height 12 (8 for d -2).
  interval = 1;
  count = 0;
  height = rows;
  if (d == 0) return;
  const std::int64_t m = d < 0 ? -d : d;
  interval = static_cast<std::int64_t>(std::ceil(static_cast<double>(rows) / (static_cast<double>(m) + 1)));
  if (interval == 0) interval = 1;
  // Rows interval, 2 interval, ... are doubled or left out, as long as any remain.
  count = std::min<std::int64_t>(m, (rows - 1) / interval);
  height = d > 0 ? rows + count : rows - count;
}
}  // namespace

AdjustmentMap::AdjustmentMap(int cols, int rows, const AdjustmentParameters& a, bool logOutput,
                             std::vector<std::string>* heldTraces)
    : cols_(cols), rows_(rows), originX_(a.originX), originY_(a.originY), height_(rows) {
  // One strip over all columns with no displacement and no shear; every error leaves this map,
  // which still applies the origin shift.
  const auto identity = [&] {
    strips_.assign(1, Strip{0, cols, 0, 1, 0, rows});
    height_ = rows;
    shearSign_ = 0;
    shifts_.clear();
  };
  const Traces traces(heldTraces);
  identity();
  // window_ becomes the widest span of source rows that any single output row reads, at least 1;
  // StreamedAdjustment sizes its ring from it.
  const auto measure = [&] {
    window_ = 1;
    for (int y = 0; y < height_; ++y) {
      std::int64_t first, last;
      if (Reads(y, first, last)) window_ = std::max(window_, last - first + 1);
    }
  };
  if (!Sized(a)) return;
  if (!ParametersFit(cols, rows, a)) {
    TraceParameterError(traces, logOutput, cols, rows, a);
    return;
  }
  if (a.yAxisLeft || a.yAxisRight) {
    std::vector<StripPlan> plan;
    if (!PlanStrips(traces, cols, a.yAxisLeft, a.yAxisRight, plan)) {
      TraceParameterError(traces, logOutput, cols, rows, a);
      return;
    }
    strips_.clear();
    height_ = 0;
    for (const StripPlan& p : plan) {
      Strip s{p.begin, p.end, p.d, 1, 0, rows};
      StripShape(rows, p.d, s.interval, s.count, s.height);
      strips_.push_back(s);
      height_ = std::max<int>(height_, static_cast<int>(s.height));
    }
  }
  // The shear is planned on the stretched height, one shift per output row; on failure identity()
  // discards the strips as well.
  if (a.xAxis) {
    if (!PlanShear(traces, height_, a.xAxis, shifts_)) {
      TraceParameterError(traces, logOutput, cols, rows, a);
      identity();
      return;
    }
    shearSign_ = a.xAxis > 0 ? 1 : -1;
  }
  measure();
}

// Inverts StripRows, mapping output row y to the row it reads, or -1 past the strip. With d > 0
// every interval+1 output rows repeat one (interval 4: y 5 → 4, y 10 → 8); with d -2 on 10 rows, y
// 4 → 5 and y 7 → 9. The interval-1 branch avoids dividing by interval - 1 = 0.
std::int64_t AdjustmentMap::StripRow(const Strip& s, int y) const {
  if (y >= s.height) return -1;
  if (s.d == 0) return y;
  if (s.d > 0) return y - std::min<std::int64_t>(s.count, y / (s.interval + 1));
  if (y == 0) return 0;
  if (s.interval == 1) return y + s.count;
  return y + std::min<std::int64_t>(s.count, (y - 1) / (s.interval - 1));
}

// Gives the span of unshifted source rows that output row y reads across all strips; this may fall
// outside [0, rows). It returns false past the stretched height or when every strip is shorter
// than y.
bool AdjustmentMap::Reads(int y, std::int64_t& first, std::int64_t& last) const {
  if (y >= height_) return false;
  bool any = false;
  for (const Strip& s : strips_) {
    const std::int64_t r = StripRow(s, y);
    if (r < 0) continue;
    const std::int64_t w = r - originY_;
    first = any ? std::min(first, w) : w;
    last = any ? std::max(last, w) : w;
    any = true;
  }
  return any;
}

// Columns [x0, x1) of row `row` of the origin-shifted raster.
void AdjustmentMap::CopyShifted(const RowSource& w, std::int64_t row, int x0, int x1, std::uint8_t* out) const {
  // A stretched row maps to source row row - originY; rows off the raster stay white.
  const std::int64_t srcRow = row - originY_;
  if (srcRow < 0 || srcRow >= rows_) {
    std::memset(out, 255, static_cast<std::size_t>(x1 - x0));
    return;
  }
  // Source columns x - originX for x in [x0, x1), clipped to the raster.
  const std::int64_t lo = std::clamp<std::int64_t>(std::int64_t{originX_}, x0, x1);
  // E.g. originX 3, cols 10, x0 0, x1 10: lo 3, hi 10, so out[0..3) is white and out[3..10) =
  // src[0..7).
  const std::int64_t hi = std::clamp<std::int64_t>(std::int64_t{cols_} + originX_, x0, x1);
  if (hi <= lo) {
    std::memset(out, 255, static_cast<std::size_t>(x1 - x0));
    return;
  }
  const std::uint8_t* src = w(static_cast<int>(srcRow));
  std::memset(out, 255, static_cast<std::size_t>(lo - x0));
  std::memcpy(out + (lo - x0), src + (lo - originX_), static_cast<std::size_t>(hi - lo));
  std::memset(out + (hi - x0), 255, static_cast<std::size_t>(x1 - hi));
}

// Columns [x0, x1) of row y of the stretched raster.
void AdjustmentMap::CopyStretched(const RowSource& w, int y, int x0, int x1, std::uint8_t* out) const {
  // The strips tile [0, cols) without gaps, so each requested column is written by exactly one
  // strip; out points at column x0.
  for (const Strip& s : strips_) {
    const int a = std::max(x0, s.begin), b = std::min(x1, s.end);
    if (a >= b) continue;
    const std::int64_t row = StripRow(s, y);
    if (row >= 0) {
      CopyShifted(w, row, a, b, out + (a - x0));
    } else {
      std::memset(out + (a - x0), 255, static_cast<std::size_t>(b - a));
    }
  }
}

// Adapts a matrix to the row-source form, reading its rows in place.
void AdjustmentMap::Row(const cv::Mat& w, int y, std::uint8_t* out) const {
  Row([&w](int r) { return w.ptr<std::uint8_t>(r); }, y, out);
}

void AdjustmentMap::Row(const RowSource& w, int y, std::uint8_t* out) const {
  // Output rows past the stretched height are white, matching the white padding of the
  // step-by-step path.
  if (y >= height_) {
    std::memset(out, 255, static_cast<std::size_t>(cols_));
    return;
  }
  if (shearSign_ == 0) {
    CopyStretched(w, y, 0, cols_, out);
    return;
  }
  // As in the reference shear: a positive shift puts shift white pixels first, then stretched
  // columns [0, cols-shift); a negative shift takes columns [shift, cols), then white.
  const int shift = std::min(shifts_[static_cast<std::size_t>(y)], cols_);
  if (shearSign_ > 0) {
    std::memset(out, 255, static_cast<std::size_t>(shift));
    CopyStretched(w, y, 0, cols_ - shift, out + shift);
  } else {
    CopyStretched(w, y, shift, cols_, out);
    std::memset(out + (cols_ - shift), 255, static_cast<std::size_t>(shift));
  }
}

// The ring holds window rows of cols bytes, with the window clamped to 1..rows; source row y lives
// in slot y % window.
StreamedAdjustment::StreamedAdjustment(const AdjustmentMap& map, int cols, int rows, RowTarget out)
    : map_(map), cols_(cols), rows_(rows), out_(std::move(out)),
      window_(std::max<std::int64_t>(1, std::min<std::int64_t>(map.Window(), rows))),
      ring_(static_cast<std::size_t>(window_) * static_cast<std::size_t>(cols)) {}

// Callers go through rows 0, 1, ... in order, fill the returned row with cols bytes before the
// next call, then call Finish; each call first writes the output rows that rows below y already
// complete.
std::uint8_t* StreamedAdjustment::Produce(int y) {
  Flush(y);
  return ring_.data() + static_cast<std::size_t>(y % window_) * static_cast<std::size_t>(cols_);
}

// Counts every source row as arrived, so all remaining output rows are written.
void StreamedAdjustment::Finish() { Flush(rows_); }

// Writes every adjusted row whose unadjusted rows are all among the first `done`. A pending row
// reads rows from `done` on, and no row reads more than the window, so the ring slot of row
// done - window is free when row `done` arrives.
void StreamedAdjustment::Flush(int done) {
  const auto slot = [this](int r) -> const std::uint8_t* {
    return ring_.data() + static_cast<std::size_t>(r % window_) * static_cast<std::size_t>(cols_);
  };
  for (; next_ < rows_; ++next_) {
    std::int64_t first, last;
    // last is clamped to rows - 1 because rows beyond the raster read as white and need not be
    // waited for; a row that reads nothing is written at once. Output rows are written strictly in
    // order, each once.
    if (map_.Reads(next_, first, last) && std::min<std::int64_t>(last, rows_ - 1) >= done) break;
    map_.Row(slot, next_, out_(next_));
  }
}

}  // namespace grapheltor
