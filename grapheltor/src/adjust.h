// Position and size adjustment of the corrected raster: origin shift, a vertical stretch that
// varies from the left to the right edge, a horizontal shear that grows from top to bottom.
#pragma once
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "converter.h"

namespace grapheltor {

// The documented algorithm step by step on OpenCV matrices, with its traces and dumps
// (`logOutput`: the converter's LogOutput; `dumps`: debug images on).
void AdjustRasterReference(cv::Mat& r, const AdjustmentParameters& a, bool logOutput, bool dumps);

// The same result as a row map: for each output row, which rows of the unadjusted raster
// fill which columns. Built once per conversion (traces included), applied row by row.
class AdjustmentMap {
 public:
  AdjustmentMap(int cols, int rows, const AdjustmentParameters& a, bool logOutput);
  // Writes output row y (cols bytes) from the unadjusted raster w.
  void Row(const cv::Mat& w, int y, std::uint8_t* out) const;

 private:
  struct Strip {
    int begin, end;               // columns [begin, end)
    std::vector<std::int32_t> rows;  // rows of the shifted raster, top to bottom
  };
  void CopyShifted(const cv::Mat& w, int row, int x0, int x1, std::uint8_t* out) const;
  void CopyStretched(const cv::Mat& w, int y, int x0, int x1, std::uint8_t* out) const;

  int cols_, rows_;
  int originX_ = 0, originY_ = 0;
  std::vector<Strip> strips_;   // one identity strip when there is no stretch
  int height_ = 0;              // rows of the stretched raster
  int shearSign_ = 0;           // 0: no shear, +1 right, -1 left
  std::vector<std::int32_t> shifts_;
};

}  // namespace grapheltor
