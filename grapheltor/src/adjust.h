// Position and size adjustment of the corrected raster: origin shift, a vertical stretch that
// varies from the left to the right edge, a horizontal shear that grows from top to bottom.
#pragma once
#include <cstdint>
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "converter.h"

namespace grapheltor {

// The documented algorithm step by step on OpenCV matrices, with its traces and dumps
// (`logOutput`: the converter's LogOutput; `dumps`: debug images on).
void AdjustRasterReference(cv::Mat& r, const AdjustmentParameters& a, bool logOutput, bool dumps);

// The same result as a row map: for each output row, which rows of the unadjusted raster
// fill which columns. Built once per conversion (traces included), applied row by row; it
// holds a few numbers per strip and one shift per row, never a copy of the raster.
class AdjustmentMap {
 public:
  // Row y of the unadjusted raster (cols bytes).
  using RowSource = std::function<const std::uint8_t*(int y)>;

  // Its traces are written at once, or appended to heldTraces for the caller to write later.
  AdjustmentMap(int cols, int rows, const AdjustmentParameters& a, bool logOutput,
                std::vector<std::string>* heldTraces = nullptr);
  // Writes output row y (cols bytes) from the unadjusted raster.
  void Row(const RowSource& w, int y, std::uint8_t* out) const;
  void Row(const cv::Mat& w, int y, std::uint8_t* out) const;
  // The unadjusted rows that output row y may read, [first, last], counted without clipping to
  // the raster (rows outside it read as white); false when it reads none. `first` never
  // decreases from one output row to the next.
  bool Reads(int y, std::int64_t& first, std::int64_t& last) const;
  // The most rows that one output row spans, first to last: the rows a caller must keep.
  std::int64_t Window() const { return window_; }

 private:
  struct Strip {
    int begin, end;         // columns [begin, end)
    std::int64_t d;         // rows doubled (> 0) or left out (< 0), evenly down the strip
    std::int64_t interval;  // every interval-th row is doubled or left out ...
    std::int64_t count;     // ... this many times
    std::int64_t height;    // rows of the strip
  };
  // Row of the origin-shifted raster shown at row y of strip s; -1 below the strip.
  std::int64_t StripRow(const Strip& s, int y) const;
  void CopyShifted(const RowSource& w, std::int64_t row, int x0, int x1, std::uint8_t* out) const;
  void CopyStretched(const RowSource& w, int y, int x0, int x1, std::uint8_t* out) const;

  int cols_, rows_;
  int originX_ = 0, originY_ = 0;
  std::vector<Strip> strips_;   // one identity strip when there is no stretch
  int height_ = 0;              // rows of the stretched raster
  int shearSign_ = 0;           // 0: no shear, +1 right, -1 left
  std::vector<std::int32_t> shifts_;
  std::int64_t window_ = 1;
};

// Adjusted rows written while the unadjusted ones are produced, top to bottom: each produced
// row waits in a window of map.Window() rows only as long as adjusted rows still read it.
class StreamedAdjustment {
 public:
  using RowTarget = std::function<std::uint8_t*(int y)>;
  // `out` gives where adjusted row y goes; rows = rows of the raster.
  StreamedAdjustment(const AdjustmentMap& map, int cols, int rows, RowTarget out);
  // Where unadjusted row y goes, to be called for y = 0, 1, ... in order; the adjusted rows
  // that need no later row are written first.
  std::uint8_t* Produce(int y);
  // Writes the adjusted rows still missing once every unadjusted row was produced.
  void Finish();

 private:
  void Flush(int done);
  const AdjustmentMap& map_;
  int cols_, rows_;
  RowTarget out_;
  std::int64_t window_;
  std::vector<std::uint8_t> ring_;
  int next_ = 0;  // the next adjusted row to write
};

}  // namespace grapheltor
