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

constexpr double kDpiShort = 300.0;  // X, across the paper
constexpr double kDpiLong = 305.0;   // Y, along the feed
double MmX(std::int64_t px) { return static_cast<double>(px) / kDpiShort * 25.4; }
double MmY(std::int64_t px) { return static_cast<double>(px) / kDpiLong * 25.4; }

void TraceParameterError(bool logOutput, int cols, int rows, const AdjustmentParameters& a) {
  if (!logOutput) return;
  trace::Line("画像サイズ調整、パラメータ異常：\n 入力画像 (width=" + std::to_string(cols) +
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
  std::int64_t interval = static_cast<std::int64_t>(std::ceil(static_cast<double>(rows) / (static_cast<double>(remaining) + 1)));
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

struct StripPlan {
  int begin, end;
  std::int64_t d;
};

// The strips of the vertical stretch with their traces; false for the degenerate width 0.
bool PlanStrips(int cols, std::int64_t l, std::int64_t rt, std::vector<StripPlan>& strips) {
  const std::int64_t m = std::llabs(l - rt);
  const std::int64_t f = m ? cols / (m + 1) : cols;
  if (f == 0) return false;
  const int step = l < rt ? 1 : -1;
  trace::Linef("Y軸変位(左)=%dpixel(%.1fmm) Y軸変位(右)=%dpixel(%.1fmm) X増分=%dpixel(%.1fmm)",
               static_cast<int>(l), MmY(l), static_cast<int>(rt), MmY(rt), static_cast<int>(f), MmX(f));
  std::int64_t d = l;
  for (std::int64_t s = 0;;) {
    const std::int64_t e = std::min<std::int64_t>(s + f, cols);
    if (e == cols) d = rt;
    strips.push_back({static_cast<int>(s), static_cast<int>(e), d});
    trace::Linef("Y軸調整 変位=%dpixel(%.1fmm) X範囲=%d～%dpixel(%.1f～%.1fmm)", static_cast<int>(d),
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
bool PlanShear(int rows, std::int64_t x, std::vector<std::int32_t>& shifts) {
  const std::int64_t m = std::llabs(x);
  std::int64_t u = static_cast<std::int64_t>(std::ceil(static_cast<double>(rows) / (static_cast<double>(m) + 1)));
  if (u == 0) u = 1;
  const std::int64_t v = m - rows / u;
  std::int64_t w = 0;
  if (v >= 1) {
    w = rows / (v + 1);
    if (w == 0) return false;
  }
  const std::int64_t a = static_cast<std::int64_t>(std::ceil(static_cast<double>(m) / rows / static_cast<double>(u)));
  trace::Linef("X軸調整 変位総量=%dpixel(%.2fmm) Y軸間隔=%dpixel(%.1fmm) X軸増分=%dpixel(%.1fmm)",
               static_cast<int>(x), MmX(x), static_cast<int>(u), MmY(u), static_cast<int>(a), MmX(a));
  std::int64_t shift = 0, remaining = m;
  trace::Linef("X軸調整 Y=%dpixel(%.1fmm) 変位=%dpixel(%.2fmm)", 0, MmY(0), 0, MmX(0));
  shifts.resize(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    if (v >= 1 && i > 0 && i % w == 0) shift += a;
    if (remaining > 0 && i > 0 && i % u == 0) {
      --remaining;
      shift = i + u >= rows ? m : shift + a;
      trace::Linef("X軸調整 Y=%dpixel(%.1fmm) 変位=%dpixel(%.2fmm)", i, MmY(i), static_cast<int>(shift),
                   MmX(shift));
    }
    // A shift beyond the width moves the whole row out: no pixel of it stays.
    shifts[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::min<std::int64_t>(shift, 0x7FFFFFFF));
  }
  return true;
}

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
    TraceParameterError(logOutput, cols, v.rows, a);
    return false;
  }
  cv::Mat result = v;
  if (a.yAxisLeft || a.yAxisRight) {
    std::vector<StripPlan> plan;
    if (!PlanStrips(cols, a.yAxisLeft, a.yAxisRight, plan)) {
      TraceParameterError(logOutput, cols, v.rows, a);
      return false;
    }
    std::vector<cv::Mat> strips;
    int height = 0;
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
  if (a.xAxis) {
    std::vector<std::int32_t> shifts;
    if (!PlanShear(result.rows, a.xAxis, shifts)) {
      TraceParameterError(logOutput, cols, v.rows, a);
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
  cv::Mat v = r;
  if (a.originX || a.originY) {
    if (dumpSteps) trace::DumpImage(v, "原点移動前");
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
  cv::Mat out(r.size(), CV_8UC1, cv::Scalar(255));
  const int keep = std::min(v.rows, r.rows);
  v.rowRange(0, keep).copyTo(out.rowRange(0, keep));
  r = out;
}

AdjustmentMap::AdjustmentMap(int cols, int rows, const AdjustmentParameters& a, bool logOutput)
    : cols_(cols), rows_(rows), originX_(a.originX), originY_(a.originY), height_(rows) {
  const auto identity = [&] {
    strips_.assign(1, Strip{0, cols, StripRows(rows, 0)});
    height_ = rows;
    shearSign_ = 0;
    shifts_.clear();
  };
  identity();
  if (!Sized(a)) return;
  if (!ParametersFit(cols, rows, a)) {
    TraceParameterError(logOutput, cols, rows, a);
    return;
  }
  if (a.yAxisLeft || a.yAxisRight) {
    std::vector<StripPlan> plan;
    if (!PlanStrips(cols, a.yAxisLeft, a.yAxisRight, plan)) {
      TraceParameterError(logOutput, cols, rows, a);
      return;
    }
    strips_.clear();
    height_ = 0;
    for (const StripPlan& p : plan) {
      strips_.push_back(Strip{p.begin, p.end, StripRows(rows, p.d)});
      height_ = std::max(height_, static_cast<int>(strips_.back().rows.size()));
    }
  }
  if (a.xAxis) {
    if (!PlanShear(height_, a.xAxis, shifts_)) {
      TraceParameterError(logOutput, cols, rows, a);
      identity();
      return;
    }
    shearSign_ = a.xAxis > 0 ? 1 : -1;
  }
}

// Columns [x0, x1) of row `row` of the origin-shifted raster.
void AdjustmentMap::CopyShifted(const cv::Mat& w, int row, int x0, int x1, std::uint8_t* out) const {
  const std::int64_t srcRow = std::int64_t{row} - originY_;
  if (srcRow < 0 || srcRow >= rows_) {
    std::memset(out, 255, static_cast<std::size_t>(x1 - x0));
    return;
  }
  const std::uint8_t* src = w.ptr<std::uint8_t>(static_cast<int>(srcRow));
  // Source columns x - originX for x in [x0, x1), clipped to the raster.
  const std::int64_t lo = std::clamp<std::int64_t>(std::int64_t{originX_}, x0, x1);
  const std::int64_t hi = std::clamp<std::int64_t>(std::int64_t{cols_} + originX_, x0, x1);
  if (hi <= lo) {
    std::memset(out, 255, static_cast<std::size_t>(x1 - x0));
    return;
  }
  std::memset(out, 255, static_cast<std::size_t>(lo - x0));
  std::memcpy(out + (lo - x0), src + (lo - originX_), static_cast<std::size_t>(hi - lo));
  std::memset(out + (hi - x0), 255, static_cast<std::size_t>(x1 - hi));
}

// Columns [x0, x1) of row y of the stretched raster.
void AdjustmentMap::CopyStretched(const cv::Mat& w, int y, int x0, int x1, std::uint8_t* out) const {
  for (const Strip& s : strips_) {
    const int a = std::max(x0, s.begin), b = std::min(x1, s.end);
    if (a >= b) continue;
    if (static_cast<std::size_t>(y) < s.rows.size()) {
      CopyShifted(w, s.rows[static_cast<std::size_t>(y)], a, b, out + (a - x0));
    } else {
      std::memset(out + (a - x0), 255, static_cast<std::size_t>(b - a));
    }
  }
}

void AdjustmentMap::Row(const cv::Mat& w, int y, std::uint8_t* out) const {
  if (y >= height_) {
    std::memset(out, 255, static_cast<std::size_t>(cols_));
    return;
  }
  if (shearSign_ == 0) {
    CopyStretched(w, y, 0, cols_, out);
    return;
  }
  const int shift = std::min(shifts_[static_cast<std::size_t>(y)], cols_);
  if (shearSign_ > 0) {
    std::memset(out, 255, static_cast<std::size_t>(shift));
    CopyStretched(w, y, 0, cols_ - shift, out + shift);
  } else {
    CopyStretched(w, y, shift, cols_, out);
    std::memset(out + (cols_ - shift), 255, static_cast<std::size_t>(shift));
  }
}

}  // namespace grapheltor
