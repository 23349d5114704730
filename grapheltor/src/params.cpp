// The two parameter setters: position and size corrections in millimetres, edge enhancement.
#include <cmath>
#include <limits>

#include "converter.h"
#include "grapheltor.h"
#include "trace.h"

namespace grapheltor {
namespace {

constexpr int kDpiShort = 300;  // across the paper (X)
constexpr int kDpiLong = 305;   // along the feed (Y)

// Millimetres to pixels, cut toward zero; false when the result is no 32-bit number.
bool ToPixels(double mm, int dpi, std::int32_t& out) {
  const double px = std::trunc(mm * (1.0 / 25.4) * dpi);
  if (!std::isfinite(px) || px < std::numeric_limits<std::int32_t>::min() ||
      px > std::numeric_limits<std::int32_t>::max())
    return false;
  out = static_cast<std::int32_t>(px);
  return true;
}

}  // namespace

int LibOpenCV::SetAdjustment(double originX, double originY, double xAxis, double yAxisLeft,
                             double yAxisRight) {
  AdjustmentParameters a;
  // A value that is no finite pixel count would make every later conversion undefined.
  if (!ToPixels(originX, kDpiShort, a.originX) || !ToPixels(originY, kDpiLong, a.originY) ||
      !ToPixels(xAxis, kDpiShort, a.xAxis) || !ToPixels(yAxisLeft, kDpiLong, a.yAxisLeft) ||
      !ToPixels(yAxisRight, kDpiLong, a.yAxisRight))
    return GRAPHELTOR_STATUS_ERROR;
  adjust_ = a;
  trace::Linef(
      "画像位置調整パラメータ設定(長辺%ddpi, 短辺%ddpiで計算)：原点座標=(%0.1fmm(%dpixel), "
      "%0.1fmm(%dpixel)) X=%0.1fmm(%dpixel) Y(左)=%0.1fmm(%dpixel) Y(右)=%0.1fmm(%dpixel)",
      kDpiLong, kDpiShort, originX, a.originX, originY, a.originY, xAxis, a.xAxis, yAxisLeft,
      a.yAxisLeft, yAxisRight, a.yAxisRight);
  return GRAPHELTOR_STATUS_SUCCESS;
}

int LibOpenCV::SetEdgeDetection(double threshold1, double threshold2, int dilateCount,
                                int lineColour, int edgeFlags) {
  edge_.threshold1 = threshold1;
  edge_.threshold2 = threshold2;
  edge_.dilateCount = dilateCount;
  edge_.lineColour = static_cast<std::uint8_t>(lineColour & 0xFF);
  edge_.flags = edgeFlags | kEdgeOn;
  trace::Linef(
      "エッジ検出パラメータ設定 Canny 閾値1=%.2f 閾値2=%.2f 膨張回数=%d 線の色=%d Flags=0x%08x",
      edge_.threshold1, edge_.threshold2, edge_.dilateCount, edge_.lineColour,
      static_cast<unsigned>(edge_.flags));
  return GRAPHELTOR_STATUS_SUCCESS;
}

}  // namespace grapheltor
