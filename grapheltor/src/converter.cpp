#include "converter.h"

#include <cmath>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "adjust.h"
#include "decode.h"
#include "grapheltor.h"
#include "os.h"
#include "run_correction.h"
#include "trace.h"

namespace grapheltor {

// ---- lifecycle ----

std::uint32_t LibOpenCV::IsInteractive() { return 0; }

void LibOpenCV::Destroy() { delete this; }

int LibOpenCV::Initialise() {
  trace::Open(settings_.outputDir, settings_.logOutput);
  if (settings_.logOutput == 1) TraceSettings(settings_);
  adjust_ = AdjustmentParameters{};
  edge_ = EdgeParameters{};
  BuildPlan(settings_, plan_);
  if (settings_.logOutput == 1) TracePlan(plan_);
  return ValidateSettings(settings_, plan_);
}

std::uint32_t LibOpenCVEx::IsInteractive() { return interactive_; }

void LibOpenCVEx::Destroy() {
  srcBitmap_.reset();
  binBitmap_.reset();
  histogram_.reset();
  labelling_.release();
  LibOpenCV::Destroy();
}

int LibOpenCVEx::Initialise() {
  interactive_ = 1;
  return GRAPHELTOR_STATUS_SUCCESS;
}

// ---- image acquisition ----

void LibOpenCV::ReportLoad(const std::string& name) {
  if (settings_.logOutput == 1) {
    trace::Line("読み込み画像：" + name + " width=" + std::to_string(source_.cols) +
                " height=" + std::to_string(source_.rows) +
                " area=" + std::to_string(static_cast<long long>(source_.cols) * source_.rows));
  }
  if (DebugImages()) trace::DumpImage(source_, "グレースケール");
}

int LibOpenCV::LoadFile(const std::string& path) {
  if (!os::Exists(path) || os::IsFolder(path)) return GRAPHELTOR_STATUS_FILENOTFOUND;
  const int status = DecodeGrayFile(path, source_);
  if (status != GRAPHELTOR_STATUS_SUCCESS) return status;
  ReportLoad(path);
  return GRAPHELTOR_STATUS_SUCCESS;
}

int LibOpenCV::LoadBytes(const char* data, int length) {
  if (!data) return GRAPHELTOR_STATUS_ERROR;
  const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  if (DebugImages()) trace::DumpBytes(data, n, "入力バイトデータ");
  const int status = DecodeGrayBytes(reinterpret_cast<const std::uint8_t*>(data), n, source_);
  if (status != GRAPHELTOR_STATUS_SUCCESS) return status;
  ReportLoad("バイナリデータ");
  return GRAPHELTOR_STATUS_SUCCESS;
}

namespace {

// Scaled long sides up to this are resized whole (aspect ratios up to about 4.2 : 1, every
// paper format and panorama): at most three pages of pixels.
constexpr std::int64_t kWholeUpTo = 3 * kA4Long;
// Columns beyond the page kept in a partial resize, so that the page's own columns are resized
// by the same vector steps as in the whole one.
constexpr std::int64_t kMargin = 128;

// Source rows (of `length`) that resized rows [0, keep) read when `length` rows are resized to
// `scaled`, as the bilinear resize positions them.
std::int64_t RowsRead(std::int64_t length, std::int64_t scaled, std::int64_t keep) {
  const double scale = 1.0 / (static_cast<double>(scaled) / static_cast<double>(length));
  const auto f = static_cast<float>((static_cast<double>(keep - 1) + 0.5) * scale - 0.5);
  return static_cast<std::int64_t>(std::floor(f)) + 2;
}

}  // namespace

// The page from the resized picture or part: cut to the page or padded with white.
cv::Mat CutOrPad(const cv::Mat& resized, bool portrait) {
  const int length = portrait ? resized.rows : resized.cols;
  if (length == kA4Long) return resized;
  if (length > kA4Long) {
    const cv::Rect keep = portrait ? cv::Rect(0, 0, kA4Short, kA4Long) : cv::Rect(0, 0, kA4Long, kA4Short);
    return resized(keep).clone();
  }
  const int d = kA4Long - length;
  const int before = d / 2, after = d - d / 2;
  std::vector<cv::Mat> parts;
  auto white = [&](int n) {
    return portrait ? cv::Mat(n, kA4Short, CV_8UC1, cv::Scalar(255))
                    : cv::Mat(kA4Short, n, CV_8UC1, cv::Scalar(255));
  };
  if (before > 0) parts.push_back(white(before));
  parts.push_back(resized);
  if (after > 0) parts.push_back(white(after));
  cv::Mat out;
  if (portrait) {
    cv::vconcat(parts, out);
  } else {
    cv::hconcat(parts, out);
  }
  return out;
}

bool PlanA4(int cols, int rows, A4Plan& plan) {
  plan = A4Plan{};
  if (cols <= 0 || rows <= 0) return false;
  plan.portrait = cols < rows;
  const std::int64_t length = plan.portrait ? rows : cols;  // the side that is cut or padded
  const std::int64_t other = plan.portrait ? cols : rows;
  const double scaled = std::trunc(static_cast<double>(length) / static_cast<double>(other) * kA4Short);
  if (!(scaled >= 1.0 && scaled < 9.0e15)) return false;
  plan.scaled = static_cast<std::int64_t>(scaled);
  plan.used = static_cast<int>(length);
  plan.resized = static_cast<int>(std::min<std::int64_t>(plan.scaled, kWholeUpTo));
  if (plan.scaled <= kWholeUpTo) return true;

  // A part whose size has exactly the whole resize's ratio is resized by the same steps: the
  // first m (length / g) image lines to m (scaled / g), with g their greatest common divisor.
  const std::int64_t g = std::gcd(length, plan.scaled);
  const std::int64_t partLength = length / g, partScaled = plan.scaled / g;
  const std::int64_t need = RowsRead(length, plan.scaled, kA4Long);
  for (std::int64_t m = 1; m * partLength <= length && m * partScaled <= kWholeUpTo + kMargin; ++m) {
    if (m * partScaled >= kA4Long + kMargin && m * partLength >= need) {
      plan.used = static_cast<int>(m * partLength);
      plan.resized = static_cast<int>(m * partScaled);
      return true;
    }
  }
  // None is small: the lines the page reads, resized at the nearest ratio they allow.
  plan.exact = false;
  std::int64_t used = std::min<std::int64_t>(length, need + 1);
  std::int64_t resized = 0;
  for (;; ++used) {
    resized = static_cast<std::int64_t>(std::llround(static_cast<double>(used) * static_cast<double>(plan.scaled) /
                                                     static_cast<double>(length)));
    if (resized >= kA4Long + kMargin || used >= length) break;
  }
  plan.used = static_cast<int>(used);
  plan.resized = static_cast<int>(std::max<std::int64_t>(resized, kA4Long));
  return true;
}

cv::Mat FitToA4(const cv::Mat& image) {
  A4Plan plan;
  if (!PlanA4(image.cols, image.rows, plan)) return {};
  const cv::Mat part = plan.portrait ? image.rowRange(0, plan.used) : image.colRange(0, plan.used);
  const cv::Size size = plan.portrait ? cv::Size(kA4Short, plan.resized) : cv::Size(plan.resized, kA4Short);
  cv::Mat resized;
  cv::resize(part, resized, size, 0, 0, cv::INTER_LINEAR);
  return CutOrPad(resized, plan.portrait);
}

int LibOpenCV::FitSourceToA4() {
  cv::Mat page = FitToA4(source_);
  if (page.empty()) return GRAPHELTOR_STATUS_READIMAGE_ERROR;
  source_ = page;
  return GRAPHELTOR_STATUS_SUCCESS;
}

// ---- conversion ----

cv::Mat LibOpenCV::StartRaster() const {
  return (settings_.convertionFlags & kStartWhite) ? cv::Mat(source_.size(), CV_8UC1, cv::Scalar(255))
                                                   : source_.clone();
}

cv::Mat LibOpenCV::ReferenceRaster() {
  cv::Mat w = StartRaster();
  CorrectRegions(source_, settings_, plan_, DebugImages(), w);
  AdjustRasterReference(w, adjust_, settings_.logOutput == 1, DebugImages());
  if (edge_.flags & kEdgeOn) EnhanceEdges(w, edge_);
  return w;
}

bool LibOpenCV::FastCorrected(cv::Mat* raster, BitmapPtr* bitmap) {
  if (settings_.logOutput == 1 || DebugImages()) return false;
  FastCorrection fast(settings_, plan_);
  if (!fast.Applies()) return false;
  fast.SetBands(fastBands_);
  const bool startWhite = (settings_.convertionFlags & kStartWhite) != 0;
  const bool edges = (edge_.flags & kEdgeOn) != 0;
  const int cols = source_.cols, rows = source_.rows;
  // The adjustment's traces follow the correction's.
  std::vector<std::string> adjustTraces;
  const AdjustmentMap map(cols, rows, adjust_, false, &adjustTraces);
  const auto writeAdjustTraces = [&] {
    for (const std::string& line : adjustTraces) trace::Line(line);
  };

  if (raster || edges || fast.Passes() > 1) {
    // Later passes read back the earlier ones, and the edge step needs the whole raster.
    cv::Mat w(source_.size(), CV_8UC1);
    fast.Run(source_, startWhite, [&](int y) { return w.ptr<std::uint8_t>(y); }, RowOrder::kAnyOrder);
    writeAdjustTraces();
    cv::Mat out(w.size(), CV_8UC1);
    for (int y = 0; y < rows; ++y) map.Row(w, y, out.ptr<std::uint8_t>(y));
    if (edges) EnhanceEdges(out, edge_);
    if (raster) {
      *raster = out;
    } else {
      *bitmap = MakeBitmap(out, std::move(*bitmap));
    }
    return true;
  }

  // One pass straight into the bitmap's rows (last row first), through the adjustment.
  BitmapPtr bmp = AllocateBitmap(cols, rows, std::move(*bitmap));
  if (!bmp) {
    *bitmap = nullptr;
    return true;
  }
  const std::size_t stride = BmpStride(cols);
  std::uint8_t* pixels = bmp.get() + kBmpHeaderSize;
  const auto bitmapRow = [&](int y) { return pixels + static_cast<std::size_t>(rows - 1 - y) * stride; };
  const AdjustmentParameters& a = adjust_;
  if (!(a.originX || a.originY || a.xAxis || a.yAxisLeft || a.yAxisRight)) {
    fast.Run(source_, startWhite, bitmapRow, RowOrder::kAnyOrder);
  } else {
    StreamedAdjustment adjusted(map, cols, rows, bitmapRow);
    fast.Run(source_, startWhite, [&](int y) { return adjusted.Produce(y); });
    adjusted.Finish();
  }
  writeAdjustTraces();
  *bitmap = std::move(bmp);
  return true;
}

int LibOpenCV::GrayScaleBitmap(void** bitmap, int bitmapFlags) {
  if (source_.empty()) return GRAPHELTOR_STATUS_ERROR;
  if (bitmapFlags & GRAPHELTOR_BITMAP_RAW) {
    if (settings_.convertionFlags & kRawToneTable) {
      const cv::Mat lut(1, 256, CV_8UC1, const_cast<std::uint8_t*>(kToneTable));
      cv::LUT(source_, lut, source_);
    }
    BitmapPtr bmp = MakeBitmap(source_);
    if (!bmp) return GRAPHELTOR_STATUS_ERROR;
    *bitmap = bmp.release();
    return GRAPHELTOR_STATUS_SUCCESS;
  }
  // The previous result's block is recycled when it has the same size (it is no longer valid
  // for the caller either way).
  BitmapPtr bmp = std::move(grayBitmap_);
  cv::Mat w;
  if (!FastCorrected(nullptr, &bmp)) {
    w = ReferenceRaster();
    bmp = MakeBitmap(w, std::move(bmp));
  }
  if (!bmp) return GRAPHELTOR_STATUS_ERROR;
  grayBitmap_ = std::move(bmp);
  *bitmap = grayBitmap_.get();
  if (settings_.logOutput == 1) trace::Line("グレースケール補正処理 完了");
  if (DebugImages()) trace::DumpImage(w, "補正終了");
  return GRAPHELTOR_STATUS_SUCCESS;
}

}  // namespace grapheltor
