// The fast corrected conversion against the documented step-by-step one, and the position and
// size adjustment cases.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "adjust.h"
#include "bitmap.h"
#include "converter.h"
#include "drawing.h"
#include "test_util.h"
#include "trace.h"

using namespace grapheltor;

namespace {

// Tests drive the conversion through this subclass: they set settings_, plan_, source_, adjust_
// and fastBands_ directly, then compare FastCorrected with ReferenceRaster on the same object.
class Converter : public LibOpenCV {
 public:
  ~Converter() override = default;
};

// Builds a correction table from flags, a division count and gray ranges with their values. The
// ranges go into a map keyed by GrayRange, so a repeated range keeps the last value and iteration
// follows the pairs' order, not the list order.
CorrectionTable Table(std::int32_t flags, std::int32_t division,
                      std::initializer_list<std::pair<GrayRange, double>> ranges) {
  CorrectionTable t;
  t.flags = flags;
  t.divisionNum = division;
  for (const auto& [r, v] : ranges) t.ranges[r] = v;
  return t;
}

// The name is only printed in failure messages, to tell the cases apart.
struct Case {
  const char* name;
  ConverterSettings settings;
};

// Each case starts from minimumPixel 15 and maximumPixel 230. It then varies the tables, their
// flags and divisions, and the area list, whose entries are begin, end and table number as the
// plan trace shows them.
std::vector<Case> SettingsCases() {
  std::vector<Case> cases;
  auto base = [] {
    ConverterSettings s;
    s.minimumPixel = 15;
    s.maximumPixel = 230;
    return s;
  };
  {
    ConverterSettings s = base();
    s.tables[1] = Table(0, 4, {{{0, 255}, 1.3}});
    // Flags 2 make table 2 absolute and clamped to its range, as the CorrectPixel cases in
    // plan_test show, while table 1 scales by 1.3 under flags 0.
    s.tables[2] = Table(2, 4, {{{0, 255}, 100}});
    s.areaList = {{0, 20, 1}, {0, 3000, 2}};
    cases.push_back({"two tables per range", s});
  }
  {
    ConverterSettings s = base();
    s.tables[1] = Table(1, 3, {{{10, 100}, 2.0}, {{150, 220}, 0.5}});
    // Table 3 fills the values 101..149 left between table 1's two ranges, with flags 3, absolute
    // and unclamped. Gray values outside all three ranges fall to gap table 0 in the plan.
    s.tables[3] = Table(3, 1, {{{101, 149}, 7}});
    s.areaList = {{0, 5, 3}, {0, 400, 1}, {0, 100000, 3}};
    s.convertionFlags = kStartWhite;
    cases.push_back({"gaps and start from white", s});
  }
  {
    ConverterSettings s = base();
    // Bounds beyond 8 bits wrap: (250, 300) gives an empty mask, (256, 290) the values 0..34,
    // (-10, 5) an empty one, (400, 500) the values 144..244.
    s.tables[1] = Table(0, 1, {{{250, 300}, 1.1}, {{256, 290}, 0.9}, {{-10, 5}, 1.0}, {{400, 500}, 0.7}});
    s.areaList = {{0, 50, 1}, {0, 8699840, 1}};
    cases.push_back({"wrapped ranges", s});
  }
  {
    ConverterSettings s = base();
    s.tables[1] = Table(0, 1, {{{0, 200}, 1.2}});
    // Table 2's range 0..254 overlaps table 1's 0..200, so gray values up to 200 belong to both
    // tables.
    s.tables[2] = Table(0, 4, {{{0, 254}, 0.8}});
    s.areaList = {{0, 200, 1}, {0, 20000, 2}};
    cases.push_back({"overlapping ranges", s});
  }
  {
    ConverterSettings s = base();
    // The area list names table 9, which is never defined, so the plan holds one gap range 0..255
    // and no target tables, the situation Plan.TablesThatDoNotExistTraceNone checks.
    s.areaList = {{0, 100, 9}};
    cases.push_back({"no tables at all", s});
  }
  {
    ConverterSettings s = base();
    // Masks that wrap onto the same values: passes over one partition share their regions.
    s.tables[1] = Table(0, 2, {{{0, 255}, 1.4}, {{256, 511}, 0.7}, {{512, 767}, 1.1}});
    s.tables[2] = Table(2, 1, {{{768, 1023}, 90}});
    s.areaList = {{0, 30, 1}, {0, 600, 2}, {0, 90000, 1}};
    cases.push_back({"wrapped masks over one partition", s});
  }
  {
    ConverterSettings s = base();
    // Every gray value its own range, under two tables.
    s.tables[1] = Table(0, 256, {{{0, 255}, 1.25}});
    // With 256 divisions the piece width (255 - 0) / 256 is zero, so SplitRange takes the
    // single-value path that plan_test checks, and both tables split the same way.
    s.tables[2] = Table(3, 256, {{{0, 255}, 40}});
    s.areaList = {{0, 3, 2}, {0, 40, 1}, {0, 5000, 2}};
    cases.push_back({"one range per gray value", s});
  }
  {
    ConverterSettings s = base();
    // Overlapping masks in alternation: every pass its own partition.
    s.tables[1] = Table(0, 1, {{{0, 120}, 1.3}, {{256, 356}, 0.8}});
    s.tables[2] = Table(0, 1, {{{60, 180}, 0.6}, {{316, 436}, 1.2}});
    s.convertionFlags = kStartWhite;
    s.areaList = {{0, 12, 2}, {0, 700, 1}, {0, 100000, 2}};
    cases.push_back({"alternating overlaps", s});
  }
  // Every case's area list goes through NormaliseAreaList before it is returned, so overlapping
  // entries such as {0, 20} and {0, 3000} reach BuildPlan normalised.
  for (Case& c : cases) NormaliseAreaList(c.settings.areaList);
  return cases;
}

// Fields are originX, originY, xAxis, yAxisLeft and yAxisRight, in Describe's order. Besides zero
// and small shifts and stretches, the list holds values far beyond any test picture's size, such
// as -400 or 100000.
std::vector<AdjustmentParameters> AdjustmentCases() {
  return {{0, 0, 0, 0, 0},     {7, -5, 0, 0, 0},    {-400, 3, 0, 0, 0},  {0, 0, 13, 0, 0},
          {0, 0, -9, 0, 0},    {0, 0, 0, 0, 4},     {0, 0, 0, 6, -3},    {3, 4, 5, 2, 7},
          {-2, -9, -11, -4, 1}, {0, 0, 0, 3, 3},     {0, 0, 100000, 0, 0}, {5, 0, 0, 0, 100000},
          {0, 0, 0, -100000, 0}, {1, 1, 150, 0, 0}};
}

// Formats the five parameters comma-separated for failure messages, so {3, 4, 5, 2, 7} prints as
// 3,4,5,2,7.
std::string Describe(const AdjustmentParameters& a) {
  return std::to_string(a.originX) + "," + std::to_string(a.originY) + "," + std::to_string(a.xAxis) +
         "," + std::to_string(a.yAxisLeft) + "," + std::to_string(a.yAxisRight);
}

bool Same(const cv::Mat& a, const cv::Mat& b) {
  // Size and type are compared first, and the && stops before a != b, which OpenCV rejects for
  // matrices of different size or type. A zero count of differing elements means the two are equal
  // pixel for pixel.
  return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a != b) == 0;
}

// A gradient under heavy per-pixel noise, as a poor scan gives it: mostly tiny regions of every
// gray range, many of them across the edge between two bands of rows.
cv::Mat NoisyPicture(int cols, int rows, unsigned seed) {
  // Seeding makes each picture the same on every run, so failures reproduce.
  cv::RNG rng(seed);
  cv::Mat page(rows, cols, CV_8UC1);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      page.at<std::uint8_t>(y, x) =
          cv::saturate_cast<std::uint8_t>(270.0 * (x + y) / (cols + rows) + rng.gaussian(25.0));
  return page;
}

cv::Mat BitmapPixels(const BitmapPtr& bmp, gtest_util::Bmp& parsed) {
  // The parse goes into the caller's parsed because the returned Mat only wraps parsed.pixels
  // without copying. It assumes packed rows of exactly width bytes, top row first, and stays valid
  // only while parsed lives.
  parsed = gtest_util::ParseBmp(bmp.get());
  return cv::Mat(parsed.height, parsed.width, CV_8UC1, parsed.pixels.data());
}

}  // namespace

// For every settings case, picture and adjustment, the fast conversion must equal the reference
// both as a raster and as a bitmap. FastCorrected's first argument asks for a raster, its second
// for a bitmap.
TEST(FastConversion, IdenticalToTheDocumentedAlgorithm) {
  const cv::Mat pictures[] = {gtest_util::SyntheticDrawing(180, 240, 1),
                              gtest_util::SyntheticDrawing(301, 97, 2),
                              gtest_util::SyntheticDrawing(64, 64, 3)};
  for (const Case& c : SettingsCases()) {
    Converter conv;
    conv.settings_ = c.settings;
    // The plan is derived from the settings, so it is built once per case, after settings_ is
    // assigned and before any conversion.
    BuildPlan(conv.settings_, conv.plan_);
    for (const cv::Mat& picture : pictures) {
      conv.source_ = picture;
      for (const AdjustmentParameters& a : AdjustmentCases()) {
        conv.adjust_ = a;
        cv::Mat fast;
        // A refusal is recorded and the loop moves on, so the remaining adjustments are still
        // compared.
        if (!conv.FastCorrected(&fast, nullptr)) {
          ADD_FAILURE() << c.name << ": fast path refused";
          continue;
        }
        const cv::Mat reference = conv.ReferenceRaster();
        EXPECT_TRUE(Same(fast, reference)) << c.name << " " << picture.cols << "x" << picture.rows
                                           << " adjust " << Describe(a);
        // Straight into the bitmap, rows streaming through the adjustment.
        BitmapPtr bmp;
        ASSERT_TRUE(conv.FastCorrected(nullptr, &bmp));
        const auto parsed = gtest_util::ParseBmp(bmp.get());
        // The width is asserted before parsed.pixels is wrapped in a Mat of the reference's size,
        // so a narrower bitmap cannot make the comparison read past its buffer.
        ASSERT_EQ(parsed.width, reference.cols);
        // cv::Mat's external-data constructor takes a non-const pointer, and the wrapped pixels
        // are only read.
        EXPECT_TRUE(Same(cv::Mat(reference.rows, reference.cols, CV_8UC1,
                                 const_cast<std::uint8_t*>(parsed.pixels.data())),
                         reference))
            << c.name << " bitmap " << picture.cols << "x" << picture.rows << " adjust " << Describe(a);
      }
    }
  }
}

// Runs the same conversion twice, each into a fresh log folder with tracing opened: first the
// reference alone, then the fast path followed by the reference. The two logs are then compared
// line by line.
TEST(FastConversion, BitmapWrittenDirectlyMatchesAndTracesAgree) {
  const Case c = SettingsCases()[0];
  const cv::Mat picture = gtest_util::SyntheticDrawing(123, 77, 9);
  // logs[0] holds the lines of the reference-only run, logs[1] those of the fast-then-reference
  // run.
  std::vector<std::string> logs[2];
  for (int fast = 0; fast < 2; ++fast) {
    gtest_util::TempDir dir;
    trace::Open(dir.path(), 1);  // a log that another converter keeps open
    Converter conv;
    conv.settings_ = c.settings;
    BuildPlan(conv.settings_, conv.plan_);
    conv.source_ = picture;
    conv.adjust_ = {3, 4, 5, 2, 7};
    BitmapPtr bmp;
    if (fast) {
      ASSERT_TRUE(conv.FastCorrected(nullptr, &bmp));
      // The reference runs before Close, so its lines follow the fast run's in the same log.
      const cv::Mat reference = conv.ReferenceRaster();
      trace::Close();
      const auto parsed = gtest_util::ParseBmp(bmp.get());
      ASSERT_EQ(parsed.width, reference.cols);
      EXPECT_TRUE(Same(cv::Mat(reference.rows, reference.cols, CV_8UC1,
                               const_cast<std::uint8_t*>(parsed.pixels.data())),
                       reference));
    } else {
      conv.ReferenceRaster();
      trace::Close();
    }
    // The log is read only after Close, from the file name that trace derives from the folder.
    logs[fast] = gtest_util::LogTexts(trace::LogFileName(dir.path()));
  }
  // An empty reference log would let both comparisons below pass trivially.
  ASSERT_FALSE(logs[0].empty());
  // The fast run wrote its own lines first, then the reference run's: both halves agree.
  ASSERT_EQ(logs[1].size(), 2 * logs[0].size());
  EXPECT_EQ(std::vector<std::string>(logs[1].begin(), logs[1].begin() + logs[0].size()), logs[0]);
}

// Fixes the band count through fastBands_ and checks that each count gives the reference result,
// both as a raster and as a bitmap written in row order.
TEST(FastConversion, BandsOnThreadsIdenticalToTheDocumentedAlgorithm) {
  const cv::Mat pictures[] = {NoisyPicture(203, 150, 4), gtest_util::SyntheticDrawing(180, 240, 5),
                              NoisyPicture(9, 40, 6)};
  const AdjustmentParameters adjustments[] = {{0, 0, 0, 0, 0}, {3, 4, 5, 2, 7}};
  for (const Case& c : SettingsCases()) {
    Converter conv;
    conv.settings_ = c.settings;
    BuildPlan(conv.settings_, conv.plan_);
    for (const cv::Mat& picture : pictures) {
      conv.source_ = picture;
      // Two and three bands, many thin ones, and on the small picture one band per row.
      std::vector<int> bandCounts = {2, 3, 16};
      // Only NoisyPicture(9, 40) has 40 rows or fewer, so it alone adds a count of 40, one band
      // per row, giving counts 2, 3, 16 and 40.
      if (picture.rows <= 40) bandCounts.push_back(picture.rows);
      for (const AdjustmentParameters& a : adjustments) {
        conv.adjust_ = a;
        // The reference is computed once per picture and adjustment and compared with every band
        // count.
        const cv::Mat reference = conv.ReferenceRaster();
        for (const int bands : bandCounts) {
          conv.fastBands_ = bands;
          const std::string what = std::string(c.name) + " " + std::to_string(picture.cols) + "x" +
                                   std::to_string(picture.rows) + " bands " + std::to_string(bands) +
                                   " adjust " + Describe(a);
          cv::Mat fast;
          ASSERT_TRUE(conv.FastCorrected(&fast, nullptr)) << what;
          EXPECT_TRUE(Same(fast, reference)) << what;
          // Straight into the bitmap: through the adjustment the rows must come in order.
          BitmapPtr bmp;
          ASSERT_TRUE(conv.FastCorrected(nullptr, &bmp)) << what;
          gtest_util::Bmp parsed;
          // parsed is declared in this scope because the Mat that BitmapPixels returns wraps its
          // buffer.
          EXPECT_TRUE(Same(BitmapPixels(bmp, parsed), reference)) << what << " bitmap";
        }
      }
    }
  }
}

// A page over the size from which the conversion chooses its own bands (two threads where the
// machine has two cores), and an odd count of bands: into a raster in any row order and into a
// bitmap in order, with and without the adjustment, each gives what one band gives. Quick
// enough for the ThreadSanitizer run (CMakePresets.json, "tsan"), which watches these threads.
TEST(FastConversion, ALargePageOnThreadsGivesWhatOneBandGives) {
  // 1100 columns by 1000 rows make 1,100,000 pixels, above the 1,048,576 of 2^20 that the
  // assertion requires.
  const cv::Mat page = NoisyPicture(1100, 1000, 9);
  ASSERT_GE(page.total(), std::size_t{1} << 20) << "large enough to be banded";
  // Start from white, gaps between the ranges, passes of two tables.
  for (const Case& c : {SettingsCases()[1]}) {
    Converter conv;
    conv.settings_ = c.settings;
    BuildPlan(conv.settings_, conv.plan_);
    conv.source_ = page;
    for (const AdjustmentParameters& a : {AdjustmentParameters{0, 0, 0, 0, 0}, AdjustmentParameters{3, 4, 5, 2, 7}}) {
      conv.adjust_ = a;
      // One band gives the baseline for both outputs. Counts 0 and 3 are then each compared
      // against it.
      conv.fastBands_ = 1;
      cv::Mat one;
      BitmapPtr oneBmp;
      ASSERT_TRUE(conv.FastCorrected(&one, nullptr));
      ASSERT_TRUE(conv.FastCorrected(nullptr, &oneBmp));
      gtest_util::Bmp oneParsed;
      // oneParsed stays in scope across the inner loop because onePixels wraps its buffer.
      const cv::Mat onePixels = BitmapPixels(oneBmp, oneParsed);
      for (const int bands : {0, 3}) {
        conv.fastBands_ = bands;
        const std::string what = std::string(c.name) + " bands " + std::to_string(bands) + " adjust " + Describe(a);
        cv::Mat fast;
        ASSERT_TRUE(conv.FastCorrected(&fast, nullptr)) << what;
        EXPECT_TRUE(Same(fast, one)) << what;
        BitmapPtr bmp;
        ASSERT_TRUE(conv.FastCorrected(nullptr, &bmp)) << what;
        gtest_util::Bmp parsed;
        EXPECT_TRUE(Same(BitmapPixels(bmp, parsed), onePixels)) << what << " bitmap";
      }
    }
  }
}

// The patch covers columns 10..29 of rows 50..55 at gray 30, on a 60-row picture split into two
// bands. Unlike the earlier trace test, the fast run here does not also run the reference, so the
// two logs must be equal line for line.
TEST(FastConversion, RangesFoundOnlyInALaterBandAreTraced) {
  const Case c = SettingsCases()[0];
  // White above, a dark patch in the bottom band only: its gray range has regions there alone.
  cv::Mat picture(60, 50, CV_8UC1, cv::Scalar(255));
  picture(cv::Rect(10, 50, 20, 6)).setTo(cv::Scalar(30));
  std::vector<std::string> logs[2];
  for (int fast = 0; fast < 2; ++fast) {
    gtest_util::TempDir dir;
    trace::Open(dir.path(), 1);
    Converter conv;
    conv.settings_ = c.settings;
    BuildPlan(conv.settings_, conv.plan_);
    conv.source_ = picture;
    conv.fastBands_ = 2;
    BitmapPtr bmp;
    if (fast) {
      ASSERT_TRUE(conv.FastCorrected(nullptr, &bmp));
    } else {
      conv.ReferenceRaster();
    }
    trace::Close();
    logs[fast] = gtest_util::LogTexts(trace::LogFileName(dir.path()));
  }
  ASSERT_FALSE(logs[0].empty());
  EXPECT_EQ(logs[1], logs[0]);
}

// SetAdjustment takes millimetres and stores pixel counts in adjust_. The expected values show
// each argument converted on its own: 2.0 mm of left stretch gives 24 pixels and 0.5 mm of right
// stretch gives 6.
TEST(Adjustment, MillimetresToPixels) {
  Converter conv;
  ASSERT_EQ(conv.SetAdjustment(1.0, 1.0, -1.0, 2.0, 0.5), 0);
  EXPECT_EQ(conv.adjust_.originX, 11);
  EXPECT_EQ(conv.adjust_.originY, 12);
  EXPECT_EQ(conv.adjust_.xAxis, -11);
  EXPECT_EQ(conv.adjust_.yAxisLeft, 24);
  EXPECT_EQ(conv.adjust_.yAxisRight, 6);
  // No finite pixel count: refused, the stored values stay.
  EXPECT_EQ(conv.SetAdjustment(std::nan(""), 0, 0, 0, 0), -1);
  EXPECT_EQ(conv.SetAdjustment(1e300, 0, 0, 0, 0), -1);
  EXPECT_EQ(conv.adjust_.originX, 11);
}

namespace {
// Both implementations; they must agree, and the result is returned.
cv::Mat Adjust(const cv::Mat& in, const AdjustmentParameters& a) {
  // AdjustRasterReference changes its argument in place, so it works on a clone and the untouched
  // input is left for the row-by-row map.
  cv::Mat ref = in.clone();
  AdjustRasterReference(ref, a, false, false);
  // The map is built for the input size and parameters, and Row then writes one adjusted output
  // row at a time from the whole input.
  const AdjustmentMap map(in.cols, in.rows, a, false);
  cv::Mat fast(in.size(), CV_8UC1);
  for (int y = 0; y < in.rows; ++y) map.Row(in, y, fast.ptr<std::uint8_t>(y));
  EXPECT_TRUE(Same(ref, fast)) << Describe(a);
  return ref;
}
cv::Mat RowNumbers(int rows, int cols) {
  cv::Mat m(rows, cols, CV_8UC1);
  // Each row holds its index modulo 250, so an output value names its source row, and copied rows
  // never reach 255, the white the adjustment fills with.
  for (int y = 0; y < rows; ++y) m.row(y).setTo(y % 250);
  return m;
}
}  // namespace

TEST(Adjustment, OriginShiftMovesRightAndFillsWhite) {
  cv::Mat in(4, 30, CV_8UC1);
  // Column x holds x, so after a shift of 10 each output value shows how far it moved.
  for (int x = 0; x < 30; ++x) in.col(x).setTo(x);
  const cv::Mat out = Adjust(in, {10, 0, 0, 0, 0});
  for (int x = 0; x < 10; ++x) EXPECT_EQ(out.at<std::uint8_t>(2, x), 255);
  for (int x = 10; x < 30; ++x) EXPECT_EQ(out.at<std::uint8_t>(2, x), x - 10);
}

TEST(Adjustment, StretchLeftZeroRightTwoOnThreeHundredColumns) {
  gtest_util::TempDir dir;
  // Tracing is open so both implementations log their strips. The expected list is the four lines
  // twice because Adjust runs both.
  trace::Open(dir.path(), 1);
  const cv::Mat out = Adjust(RowNumbers(9, 300), {0, 0, 0, 0, 2});
  trace::Close();
  // Strip 0..99 unchanged; 100..199 one row doubled; 200..299 two; cut back to 9 rows.
  std::vector<int> col0, col150, col250;
  for (int y = 0; y < 9; ++y) {
    col0.push_back(out.at<std::uint8_t>(y, 0));
    col150.push_back(out.at<std::uint8_t>(y, 150));
    col250.push_back(out.at<std::uint8_t>(y, 250));
  }
  EXPECT_EQ(col0, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Column 150 lies in the strip with displacement 1: row 5 appears at outputs 5 and 6, and source
  // row 8 drops off the bottom.
  EXPECT_EQ(col150, (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 6, 7}));  // interval ceil(9/2) = 5
  // Column 250 has displacement 2: rows 3 and 6 are duplicated, and rows 7 and 8 drop off.
  EXPECT_EQ(col250, (std::vector<int>{0, 1, 2, 3, 3, 4, 5, 6, 6}));  // interval ceil(9/3) = 3
  const auto lines = gtest_util::LogTexts(trace::LogFileName(dir.path()));
  // Each implementation traced once.
  const std::vector<std::string> once = {
      "Y軸変位(左)=0pixel(0.0mm) Y軸変位(右)=2pixel(0.2mm) X増分=100pixel(8.5mm)",
      "Y軸調整 変位=0pixel(0.0mm) X範囲=0～100pixel(0.0～8.5mm)",
      "Y軸調整 変位=1pixel(0.1mm) X範囲=100～200pixel(8.5～16.9mm)",
      "Y軸調整 変位=2pixel(0.2mm) X範囲=200～300pixel(16.9～25.4mm)"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(lines, twice);
}

TEST(Adjustment, EqualStretchIsOneStripWithDuplicatedRows) {
  // Equal left and right stretch makes a single strip across all 50 columns. On 8 rows, rows 2 and
  // 4 are duplicated and rows 6 and 7 drop off.
  const cv::Mat out = Adjust(RowNumbers(8, 50), {0, 0, 0, 3, 3});
  std::vector<int> col;
  for (int y = 0; y < 8; ++y) col.push_back(out.at<std::uint8_t>(y, 49));
  EXPECT_EQ(col, (std::vector<int>{0, 1, 2, 2, 3, 4, 4, 5}));  // interval 2
  // Shrinking removes rows, the rest move up, and the bottom three are filled with white 255.
  const cv::Mat shrunk = Adjust(RowNumbers(8, 50), {0, 0, 0, -3, -3});
  col.clear();
  for (int y = 0; y < 8; ++y) col.push_back(shrunk.at<std::uint8_t>(y, 0));
  EXPECT_EQ(col, (std::vector<int>{0, 1, 3, 5, 7, 255, 255, 255}));  // interval 2: rows 2, 4, 6 out
}

TEST(Adjustment, ShearTenOnA4HeightGrowsEvery319Rows) {
  // An all-white page with a black column 0, so shiftAt, which finds the first black pixel in a
  // row, reads that row's horizontal shift.
  cv::Mat in(3508, 40, CV_8UC1, cv::Scalar(255));
  in.col(0).setTo(0);
  const cv::Mat out = Adjust(in, {0, 0, 10, 0, 0});
  auto shiftAt = [&](int row) {
    for (int x = 0; x < out.cols; ++x)
      if (out.at<std::uint8_t>(row, x) == 0) return x;
    return -1;
  };
  // The expected shifts step by one every 319 rows, reach 10 at row 3190 and hold there to the
  // last row, 3507.
  EXPECT_EQ(shiftAt(0), 0);
  EXPECT_EQ(shiftAt(318), 0);
  EXPECT_EQ(shiftAt(319), 1);
  EXPECT_EQ(shiftAt(638), 2);
  EXPECT_EQ(shiftAt(3189), 9);
  EXPECT_EQ(shiftAt(3190), 10);
  EXPECT_EQ(shiftAt(3507), 10);
  // Shifting an all-white page to the left must bring in nothing but white.
  const cv::Mat left = Adjust(in.colRange(0, 40).clone().setTo(255), {0, 0, -10, 0, 0});
  EXPECT_EQ(cv::countNonZero(left != 255), 0);
}

TEST(Adjustment, ParameterErrorsKeepOnlyTheOriginShift) {
  const cv::Mat in = RowNumbers(12, 20);
  // The expected result for every entry below: origin shift (2, 1) with no stretch or shear.
  const cv::Mat shiftedOnly = Adjust(in, {2, 1, 0, 0, 0});
  // Each entry keeps that origin shift but sets one axis value one past the picture's 20 columns
  // or 12 rows, so the adjustment must apply the shift alone.
  const AdjustmentParameters errors[] = {
      {2, 1, 21, 0, 0},   // X beyond the width
      {2, 1, -21, 0, 0},
      {2, 1, 0, 13, 0},   // Y left beyond the rows
      {2, 1, 0, 0, 13},
  };
  for (std::size_t i = 0; i < std::size(errors); ++i)
    EXPECT_TRUE(Same(Adjust(in, errors[i]), shiftedOnly)) << Describe(errors[i]);
  // Degenerate sizes: strip width 0 and extra-step spacing 0 are parameter errors, no hang.
  EXPECT_TRUE(Same(Adjust(RowNumbers(40, 5), {0, 0, 0, -30, 7}), RowNumbers(40, 5)));
  EXPECT_TRUE(Same(Adjust(RowNumbers(10, 200), {0, 0, 100, 0, 0}), RowNumbers(10, 200)));
}

TEST(Adjustment, ParameterErrorMessageWhenLogOutputIsOne) {
  gtest_util::TempDir dir;
  trace::Open(dir.path(), 1);
  cv::Mat r = RowNumbers(12, 20);
  // With true as its first flag, the reference writes the parameter-error message to the log.
  AdjustRasterReference(r, {0, 0, 21, 5, 0}, true, false);
  trace::Close();
  // The first 16 characters of the log text are skipped before comparing. The rest reports the
  // picture's width and height and the three axis values, but not the origin.
  EXPECT_EQ(gtest_util::LogText(trace::LogFileName(dir.path())).substr(16),
            "画像サイズ調整、パラメータ異常：\n 入力画像 (width=20height=12)\n パラメータ (X軸調整=21 "
            "Y軸調整(左)=5 Y軸調整(右)=0)\n");
}

TEST(Edges, ThresholdsFromOtsuStayInForce) {
  Converter conv;
  // A 40x40 page at 230 with a 20x20 square at 30 inside it.
  conv.source_ = cv::Mat(40, 40, CV_8UC1, cv::Scalar(230));
  conv.source_(cv::Rect(10, 10, 20, 20)).setTo(30);
  BuildPlan(conv.settings_, conv.plan_);
  conv.settings_.maximumPixel = 255;
  // Asked for thresholds 500 and 900 with the automatic flag, SetEdgeDetection returns 0 and adds
  // kEdgeOn. After the conversion, threshold2 is the Otsu value of the source and threshold1 is
  // half of it, rounded down by integer division.
  ASSERT_EQ(conv.SetEdgeDetection(500, 900, 0, 0, kEdgeAutoThresholds), 0);
  EXPECT_EQ(conv.edge_.flags, kEdgeAutoThresholds | kEdgeOn);
  const cv::Mat out = conv.ReferenceRaster();
  cv::Mat discarded;
  // With THRESH_OTSU, cv::threshold ignores the threshold 0 passed in and returns the one it
  // computed. The binary image goes to discarded.
  const int t = static_cast<int>(cv::threshold(conv.source_, discarded, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
  EXPECT_EQ(conv.edge_.threshold2, t);
  EXPECT_EQ(conv.edge_.threshold1, t / 2);
  EXPECT_GT(cv::countNonZero(out == 0), 0);  // with 500/900 no edge would have been found
}

// Converts four pictures in turn through GrayScaleBitmap on one converter: the second has the
// first's size and the fourth the third's. Each bitmap's size and pixels are checked against the
// reference for the current picture and adjustment.
TEST(FastConversion, RepeatedConversionsReuseTheBlockOnlyWhenTheSizeFits) {
  Converter conv;
  conv.settings_ = SettingsCases()[0].settings;
  BuildPlan(conv.settings_, conv.plan_);
  const struct {
    cv::Mat picture;
    AdjustmentParameters adjust;
  } steps[] = {
      {gtest_util::SyntheticDrawing(90, 70, 4), {0, 0, 0, 0, 0}},
      {gtest_util::SyntheticDrawing(90, 70, 5), {2, 3, 4, 1, 5}},   // same size: the block is reused
      {gtest_util::SyntheticDrawing(91, 70, 6), {0, 0, 0, 0, 0}},   // another size: a new block
      {gtest_util::SyntheticDrawing(91, 70, 6), {-3, 0, 0, 6, 0}},
  };
  for (const auto& step : steps) {
    conv.source_ = step.picture;
    conv.adjust_ = step.adjust;
    void* bmp = nullptr;
    // GrayScaleBitmap returns 0 on success and hands back the bitmap through the void pointer,
    // which ParseBmp then reads.
    ASSERT_EQ(conv.GrayScaleBitmap(&bmp, 0), 0);
    const auto parsed = gtest_util::ParseBmp(bmp);
    const cv::Mat reference = conv.ReferenceRaster();
    ASSERT_EQ(parsed.width, reference.cols);
    ASSERT_EQ(parsed.height, reference.rows);
    EXPECT_TRUE(Same(cv::Mat(reference.rows, reference.cols, CV_8UC1, const_cast<std::uint8_t*>(parsed.pixels.data())),
                     reference))
        << Describe(step.adjust);
  }
}
