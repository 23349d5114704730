// The gray correction by run-length labelling: the corrected conversion without one labelling
// per gray range and table. Gray ranges whose
// masks are disjoint are labelled together in one run-length pass (a pixel belongs to one of
// them at most, so their order does not matter); consecutive passes over the same partition of
// the gray scale are merged, since their regions are the same. Each region's pixels then go
// through one 256-entry table that composes every table of its ranges, in their order.
// Large pages are cut into bands of rows that are labelled and written on threads of their own;
// regions that cross a band's edge are joined before any pixel is written, so the result does
// not depend on the bands.
// Memory: the source, the output and about 4 bytes per run of equal class plus 9 bytes per
// region seed; with bands written for an ordered target, the rows of every band but the first
// wait in memory that the runs they replace give back. Results are byte-identical to
// CorrectRegions.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>

#include "plan.h"
#include "settings.h"

namespace grapheltor {

// Where row y of the corrected raster goes (cols bytes). With RowOrder::kInOrder rows are
// requested in order, once per pass, from one thread at a time; when a row is requested, every
// row above it of the same pass is complete. With RowOrder::kAnyOrder rows are requested in any
// order and from several threads at once (the rows of a matrix). A later pass reads back what
// the earlier one wrote there.
using RowTarget = std::function<std::uint8_t*(int y)>;
enum class RowOrder { kInOrder, kAnyOrder };

class FastCorrection {
 public:
  FastCorrection(const ConverterSettings& s, const CorrectionPlan& plan);
  FastCorrection(const FastCorrection&) = delete;
  FastCorrection& operator=(const FastCorrection&) = delete;
  ~FastCorrection();

  // False when the settings need the general path.
  bool Applies() const { return applies_; }
  // Passes over the rows; with one pass, a row is final once the next one is requested.
  std::size_t Passes() const;
  // Bands of rows worked on concurrently; 0 (the default) chooses by the page's size and the
  // processor's cores. More bands than rows give one band per row.
  void SetBands(int bands) { bands_ = bands; }
  // Corrects the source into the rows `out` hands out, starting from the source (or from white
  // when startWhite), then writes the same per-table traces as CorrectRegions (no region lists,
  // no dumps). Passes after the first are written by one thread when the order is kInOrder.
  void Run(const cv::Mat& source, bool startWhite, const RowTarget& out,
           RowOrder order = RowOrder::kInOrder);

 private:
  struct Impl;
  const ConverterSettings& s_;
  bool applies_ = false;
  int bands_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace grapheltor
