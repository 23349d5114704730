#include "converter.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "adjust.h"
#include "fast.h"
#include "grapheltor.h"
#include "os.h"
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
  return ValidateSettings(settings_);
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
  try {
    source_ = cv::imread(path, cv::IMREAD_GRAYSCALE);
  } catch (const cv::Exception&) {
    // The decoder refused the file (for example beyond its size limits): a damaged picture.
    source_.release();
  }
  if (source_.empty()) return GRAPHELTOR_STATUS_READIMAGE_ERROR;
  ReportLoad(path);
  return GRAPHELTOR_STATUS_SUCCESS;
}

int LibOpenCV::LoadBytes(const char* data, int length) {
  if (!data) return GRAPHELTOR_STATUS_ERROR;
  const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  if (DebugImages()) trace::DumpBytes(data, n, "入力バイトデータ");
  try {
    const std::vector<std::uint8_t> bytes(data, data + n);
    if (bytes.empty()) {
      source_.release();
    } else {
      source_ = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
    }
  } catch (const cv::Exception&) {
    source_.release();
  }
  if (source_.empty()) return GRAPHELTOR_STATUS_READIMAGE_ERROR;
  ReportLoad("バイナリデータ");
  return GRAPHELTOR_STATUS_SUCCESS;
}

cv::Mat FitToA4(const cv::Mat& image) {
  const int w = image.cols, h = image.rows;
  const bool portrait = w < h;
  int nw, nh;
  if (portrait) {
    nw = kA4Short;
    nh = static_cast<int>(static_cast<double>(h) / w * kA4Short);
  } else {
    nh = kA4Short;
    nw = static_cast<int>(static_cast<double>(w) / h * kA4Short);
  }
  cv::Mat resized;
  cv::resize(image, resized, cv::Size(nw, nh), 0, 0, cv::INTER_LINEAR);
  const int length = portrait ? nh : nw;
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

void LibOpenCV::FitSourceToA4() { source_ = FitToA4(source_); }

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
  cv::Mat w = StartRaster();
  if (!CorrectRegionsFast(source_, settings_, plan_, w)) return false;
  const AdjustmentMap map(w.cols, w.rows, adjust_, false);
  if (raster || (edge_.flags & kEdgeOn)) {
    cv::Mat out(w.size(), CV_8UC1);
    for (int y = 0; y < w.rows; ++y) map.Row(w, y, out.ptr<std::uint8_t>(y));
    if (edge_.flags & kEdgeOn) EnhanceEdges(out, edge_);
    if (raster) {
      *raster = out;
    } else {
      *bitmap = MakeBitmap(out);
    }
    return true;
  }
  // Straight into the bitmap's rows, last row first.
  BitmapPtr bmp = AllocateBitmap(w.cols, w.rows);
  if (bmp) {
    const std::size_t stride = BmpStride(w.cols);
    std::uint8_t* pixels = bmp.get() + kBmpHeaderSize;
    for (int y = 0; y < w.rows; ++y) map.Row(w, y, pixels + static_cast<std::size_t>(w.rows - 1 - y) * stride);
  }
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
  grayBitmap_.reset();
  cv::Mat w;
  BitmapPtr bmp;
  if (!FastCorrected(nullptr, &bmp)) {
    w = ReferenceRaster();
    bmp = MakeBitmap(w);
  }
  if (!bmp) return GRAPHELTOR_STATUS_ERROR;
  grayBitmap_ = std::move(bmp);
  *bitmap = grayBitmap_.get();
  if (settings_.logOutput == 1) trace::Line("グレースケール補正処理 完了");
  if (DebugImages()) trace::DumpImage(w, "補正終了");
  return GRAPHELTOR_STATUS_SUCCESS;
}

}  // namespace grapheltor
