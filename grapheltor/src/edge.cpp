// Edge enhancement of the corrected raster: Canny edges, thickened, drawn alone or over the
// raster.
#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "converter.h"
#include "trace.h"

namespace grapheltor {

void EnhanceEdges(cv::Mat& w, EdgeParameters& e) {
  if (w.empty()) return;
  if (e.flags & kEdgeAutoThresholds) {
    cv::Mat discarded;
    const double t = cv::threshold(w, discarded, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    e.threshold2 = static_cast<int>(t);
    e.threshold1 = static_cast<int>(e.threshold2 * 0.5);
    trace::Linef("輪郭強調 閾値自動設定 最小=%d 最大=%d", static_cast<int>(e.threshold1),
                 static_cast<int>(e.threshold2));
  }
  cv::Mat edges;
  cv::Canny(w, edges, e.threshold1, e.threshold2, 3, (e.flags & kEdgeL2Gradient) != 0);
  if (e.dilateCount > 0) {
    // More passes than the raster is wide or high change nothing more; the cap keeps OpenCV's
    // combined kernel size from overflowing.
    const int passes = std::min(e.dilateCount, std::max(w.rows, w.cols));
    cv::dilate(edges, edges, cv::Mat(), cv::Point(-1, -1), passes, cv::BORDER_CONSTANT,
               cv::morphologyDefaultBorderValue());
  }
  cv::bitwise_not(edges, edges);
  if (e.lineColour != 0) edges.setTo(cv::Scalar(e.lineColour), edges == 0);
  if (e.flags & kEdgeCombine) {
    cv::bitwise_and(w, edges, w);
  } else {
    w = edges;
  }
}

}  // namespace grapheltor
