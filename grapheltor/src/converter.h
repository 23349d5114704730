// The converter objects behind the opaque handles of the C interface.
#pragma once
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

#include "bitmap.h"
#include "plan.h"
#include "settings.h"

namespace grapheltor {

// Position and size corrections in pixels (X at 300 dpi, Y at 305 dpi).
struct AdjustmentParameters {
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  std::int32_t xAxis = 0;
  std::int32_t yAxisLeft = 0;
  std::int32_t yAxisRight = 0;
};

// Edge flag bits.
inline constexpr std::int32_t kEdgeOn = 0x1;
inline constexpr std::int32_t kEdgeAutoThresholds = 0x2;
inline constexpr std::int32_t kEdgeCombine = 0x4;
inline constexpr std::int32_t kEdgeL2Gradient = 0x8;

struct EdgeParameters {
  double threshold1 = -1.0;
  double threshold2 = -1.0;
  std::int32_t dilateCount = 0;
  std::uint8_t lineColour = 0;
  std::int32_t flags = 0;
};

// The batch converter, configured by a numbered settings file.
class LibOpenCV {
 public:
  LibOpenCV() = default;
  LibOpenCV(const LibOpenCV&) = delete;
  LibOpenCV& operator=(const LibOpenCV&) = delete;

  virtual std::uint32_t IsInteractive();
  // Releases everything the converter owns and frees the object.
  virtual void Destroy();
  // Runs once right after the settings file was read; returns a status.
  virtual int Initialise();

  // Image acquisition: decode a file or bytes into the source image (status results).
  int LoadFile(const std::string& path);
  int LoadBytes(const char* data, int length);
  // Brings the source to A4 (a status: a picture that cannot be brought there is an error).
  int FitSourceToA4();

  int GrayScaleBitmap(void** bitmap, int bitmapFlags);
  int SetAdjustment(double originX, double originY, double xAxis, double yAxisLeft,
                    double yAxisRight);
  int SetEdgeDetection(double threshold1, double threshold2, int dilateCount, int lineColour,
                       int edgeFlags);

  // The corrected, adjusted and edge-enhanced raster by the documented step-by-step path
  // (with region lists in the trace and every dump).
  cv::Mat ReferenceRaster();
  // The same raster by the fast path; false when the fast path does not apply (trace with
  // region lists, debug images). Exactly one of raster / bitmap is set; a block in *bitmap on
  // entry is reused when its size fits.
  bool FastCorrected(cv::Mat* raster, BitmapPtr* bitmap);

  std::uint32_t interactive_ = 0;
  ConverterSettings settings_;
  cv::Mat source_;
  BitmapPtr grayBitmap_;
  AdjustmentParameters adjust_;
  EdgeParameters edge_;
  CorrectionPlan plan_;
  // Bands of rows the fast path works on concurrently; 0: as the page size and the cores make
  // worthwhile.
  int fastBands_ = 0;

 protected:
  virtual ~LibOpenCV() = default;
  void ReportLoad(const std::string& name);
  cv::Mat StartRaster() const;
  bool DebugImages() const { return settings_.imageOutput != 0; }
};

// The interactive converter of a settings dialog: no settings file, plus preview buffers.
class LibOpenCVEx : public LibOpenCV {
 public:
  std::uint32_t IsInteractive() override;
  void Destroy() override;
  int Initialise() override;

  int SrcBitmap(void** bitmap);
  int BinBitmap(int lower, int upper, void** bitmap);
  int PixelHistogram(int** histogram, int* count);
  int Label(const void* bitmapFile);

  BitmapPtr srcBitmap_;
  BitmapPtr binBitmap_;
  std::unique_ptr<std::int32_t, FreeDeleter> histogram_;
  cv::Mat labelling_;
};

// The A4 page at 300 dpi: 2480 x 3508 pixels.
inline constexpr int kA4Short = 2480;
inline constexpr int kA4Long = 3508;
// How an image is brought to A4: it is resized as a whole to `scaled` (the long side may be
// far beyond the page), then cut or padded along the long side. Only the part that survives
// the cut is resized: the first `used` rows (portrait) or columns (landscape) of the image go
// to `resized`, which is the corresponding part of the whole resize. For ordinary pictures
// (scaled long side up to three pages) `used` is the whole image; beyond, the part is
// chosen so that the resize steps are the same as for the whole (then `exact`), or, when no
// such part is small, as nearly the same as a small part allows.
struct A4Plan {
  bool portrait = true;
  std::int64_t scaled = 0;   // long side of the whole resize
  int used = 0;              // rows (portrait) or columns (landscape) of the image that are resized
  int resized = 0;           // the long side they are resized to
  bool exact = true;
};
// False when the picture cannot be represented at A4 (its long side does not fit any number).
bool PlanA4(int cols, int rows, A4Plan& plan);
// Brings an image to A4 size, orientation following the picture; empty when it cannot.
cv::Mat FitToA4(const cv::Mat& image);
// The page from a resized picture (or its resized part): its top or left part, or the picture
// between two white blocks.
cv::Mat CutOrPad(const cv::Mat& resized, bool portrait);

// The gray correction region by region on W, exactly in the documented order, with its traces
// and dumps (`dumps`: debug images on).
void CorrectRegions(const cv::Mat& source, const ConverterSettings& s, const CorrectionPlan& plan,
                    bool dumps, cv::Mat& w);
// Edge enhancement of w; automatic thresholds are stored back into e.
void EnhanceEdges(cv::Mat& w, EdgeParameters& e);
// The 8-bit mask of a gray range, between its RangeMaskBounds.
cv::Mat RangeMask(const cv::Mat& source, std::int32_t begin, std::int32_t end);

}  // namespace grapheltor
