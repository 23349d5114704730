/*
 * Checks the pieces that the correction plan is built from and what it writes out. SplitRange cuts
 * a gray range into pieces by a division count. BuildPlan turns tables and area lists into gray
 * ranges, area ranges and target tables, giving every uncovered gray value to table 0, and
 * TracePlan writes that plan to the log. CorrectPixel applies one table to one pixel according to
 * its flags, and MakeBitmap packs a raster into an 8-bit BMP. The last tests pin the StatusName
 * texts and spot values of kToneTable.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "bitmap.h"
#include "plan.h"
#include "status.h"
#include "test_util.h"
#include "trace.h"

using namespace grapheltor;
using Pieces = std::vector<GrayRange>;

// Pieces are (end - begin) / division values wide: 0..8 in four gives width 2, with pieces
// starting at 0, 2, 4 and 6. Division 1 and division 0 both keep the range whole, and a
// single-value range stays single.
TEST(SplitRange, Pieces) {
  EXPECT_EQ(SplitRange(0, 255, 4), (Pieces{{0, 62}, {63, 125}, {126, 188}, {189, 255}}));
  // The last single value falls out and is left to the gap filling.
  EXPECT_EQ(SplitRange(0, 8, 4), (Pieces{{0, 1}, {2, 3}, {4, 5}, {6, 7}}));
  EXPECT_EQ(SplitRange(0, 100, 1), (Pieces{{0, 100}}));
  EXPECT_EQ(SplitRange(0, 100, 0), (Pieces{{0, 100}}));
  EXPECT_EQ(SplitRange(10, 10, 3), (Pieces{{10, 10}}));
}

TEST(SplitRange, MoreDivisionsThanValuesEndsWithSingleValues) {
  // The width would be 0 and the walk would never advance.
  EXPECT_EQ(SplitRange(0, 2, 4), (Pieces{{0, 0}, {1, 1}}));
  // Each value up to end - 1 gets its own piece, and 253, like 2 above, falls out.
  EXPECT_EQ(SplitRange(250, 253, 100), (Pieces{{250, 250}, {251, 251}, {252, 252}}));
}

TEST(SplitRange, AbsurdBoundsStayBounded) {
  // The bounds span the whole int range with the largest division. INT_MIN is written as
  // -2147483647 - 1 because the literal 2147483648 does not fit an int. The piece count must stay
  // within 4097 and start at the lower bound.
  const Pieces p = SplitRange(-2147483647 - 1, 2147483647, 2147483647);
  EXPECT_LE(p.size(), 4097u);
  EXPECT_EQ(p.front().first, -2147483647 - 1);
}

namespace {
// Table 1 covers gray values 0..100 with the given division. The area list sends areas 0..1000 to
// areaTable and everything larger to table 0.
ConverterSettings OneTable(std::int32_t division, std::int32_t areaTable) {
  ConverterSettings s;
  CorrectionTable t;
  t.divisionNum = division;
  t.ranges[{0, 100}] = 1.0;
  s.tables[1] = t;
  s.areaList = {{0, 1000, areaTable}, {1001, 8699840, 0}};
  return s;
}
using Ranges = std::map<GrayRange, std::set<std::int32_t>>;
}  // namespace

TEST(Plan, SingleTableAndGap) {
  CorrectionPlan plan;
  BuildPlan(OneTable(1, 1), plan);
  // Gray values 101..255 are covered by no table, so they form a gap piece for table 0.
  EXPECT_EQ(plan.grayRanges, (Ranges{{{0, 100}, {1}}, {{101, 255}, {0}}}));
  EXPECT_EQ(plan.targetTables, (std::set<std::int32_t>{1}));
  EXPECT_EQ(plan.areaRanges, (Ranges{{{0, 1000}, {1}}, {{1001, 8699840}, {0}}}));
}

TEST(Plan, DivisionAndGapsBetweenAndBefore) {
  ConverterSettings s;
  CorrectionTable t;
  t.divisionNum = 4;
  t.ranges[{10, 18}] = 1.0;
  t.ranges[{30, 40}] = 1.0;
  s.tables[2] = t;
  s.areaList = {{0, 8699840, 2}};
  CorrectionPlan plan;
  BuildPlan(s, plan);
  // Worked: 10..18 in four gives width 2 and four pieces 10..17, so 18 joins the gap 18..29.
  // 30..40 also has width 2 but yields five pieces 30..39 before 40 joins the last gap. 0..9 is
  // the gap before the first range.
  EXPECT_EQ(plan.grayRanges, (Ranges{{{0, 9}, {0}},
                                     {{10, 11}, {2}}, {{12, 13}, {2}}, {{14, 15}, {2}}, {{16, 17}, {2}},
                                     {{18, 29}, {0}},
                                     {{30, 31}, {2}}, {{32, 33}, {2}}, {{34, 35}, {2}}, {{36, 37}, {2}}, {{38, 39}, {2}},
                                     {{40, 255}, {0}}}));
}

// Table 5 does not exist, so the plan keeps one gap range 0..255 and no target tables. The same
// plan object is then rebuilt with table 1, and its trace shows none of the first build's entries,
// so BuildPlan replaces what the plan held.
TEST(Plan, TablesThatDoNotExistTraceNone) {
  CorrectionPlan plan;
  BuildPlan(OneTable(1, 5), plan);
  EXPECT_EQ(plan.grayRanges, (Ranges{{{0, 255}, {0}}}));
  EXPECT_TRUE(plan.targetTables.empty());
  gtest_util::TempDir dir;
  trace::Open(dir.path(), 1);
  TracePlan(plan);
  BuildPlan(OneTable(1, 1), plan);
  TracePlan(plan);
  trace::Close();
  EXPECT_EQ(gtest_util::LogTexts(trace::LogFileName(dir.path())),
            (std::vector<std::string>{
                "面積範囲 Begin=0       End=1000    テーブル番号=5",
                "面積範囲 Begin=1001    End=8699840 テーブル番号=0",
                "2値化範囲 Begin=0   End=255 テーブル番号=0",
                "処理対象テーブル番号=なし",
                "面積範囲 Begin=0       End=1000    テーブル番号=1",
                "面積範囲 Begin=1001    End=8699840 テーブル番号=0",
                "2値化範囲 Begin=0   End=100 テーブル番号=1",
                "2値化範囲 Begin=101 End=255 テーブル番号=0",
                "処理対象テーブル番号=1",
            }));
}

TEST(Plan, SharedPieceListsEveryTable) {
  ConverterSettings s = OneTable(1, 1);
  CorrectionTable t;
  t.ranges[{0, 100}] = 2.0;
  s.tables[2] = t;
  s.areaList.push_back({0, 5, 2});
  s.areaList.push_back({0, 5, 2});
  CorrectionPlan plan;
  BuildPlan(s, plan);
  // Tables 1 and 2 both cover 0..100, so that piece lists both. The area entry {0, 5, 2}, added
  // twice, still leaves each table in the sets only once.
  EXPECT_EQ(plan.grayRanges, (Ranges{{{0, 100}, {1, 2}}, {{101, 255}, {0}}}));
  EXPECT_EQ(plan.targetTables, (std::set<std::int32_t>{1, 2}));
}

// Worked from the cases: flags 0 scale and clamp to the range, so 80 * 1.5 = 120 becomes 100 and
// 70 * 0 becomes 50. Flags 1 scale without the clamp. Flags 2 write the value clamped, 200 to 100
// and 20 to 50. Flags 3 write it as it is. A pixel outside every range, 49 here, is left unchanged
// and CorrectPixel returns false.
TEST(CorrectPixel, FlagsDecideFactorAbsoluteAndLimit) {
  const struct {
    std::int32_t flags;
    double value;
    std::uint8_t in, out;
  } cases[] = {
      {0, 1.5, 60, 90},   {0, 1.5, 80, 100},  {1, 1.5, 80, 120}, {1, 2.0, 100, 200},
      {2, 200, 60, 100},  {3, 200, 60, 200},  {2, 20, 60, 50},   {0, 0.0, 70, 50},
      {3, 0, 60, 0},
  };
  for (const auto& c : cases) {
    CorrectionTable t;
    t.flags = c.flags;
    t.ranges[{50, 100}] = c.value;
    std::uint8_t p = c.in;
    EXPECT_TRUE(CorrectPixel(t, p));
    EXPECT_EQ(p, c.out) << "flags " << c.flags << " value " << c.value << " in " << int(c.in);
  }
  CorrectionTable t;
  t.ranges[{50, 100}] = 1.5;
  std::uint8_t p = 49;
  EXPECT_FALSE(CorrectPixel(t, p));
  EXPECT_EQ(p, 49);
}

// With the absolute and unlimited flags the matched value is written as it is, so the result shows
// which range matched.
TEST(CorrectPixel, FirstMatchingRangeInOrderWins) {
  CorrectionTable t;
  t.flags = kTableAbsolute | kTableUnlimited;
  t.ranges[{10, 20}] = 1;
  t.ranges[{0, 30}] = 2;
  std::uint8_t p = 15;
  ASSERT_TRUE(CorrectPixel(t, p));
  EXPECT_EQ(p, 2);  // (0, 30) orders before (10, 20)
}

// Each 5-byte row is padded to 8, the next multiple of four. The size 1102 at bytes 2..3 is 14 +
// 40 header bytes, a 1024-byte palette and 3 rows of 8, so pixel data start at 1078. ParseBmp
// turns the rows back top-down, so at(0, 4) is 4. An empty matrix and a three-channel one give no
// bitmap.
TEST(Bitmap, FiveByThreeHasStrideEightAndBottomUpRows) {
  cv::Mat m(3, 5, CV_8UC1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) m.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(10 * y + x);
  BitmapPtr bmp = MakeBitmap(m);
  ASSERT_TRUE(bmp);
  const std::uint8_t* p = bmp.get();
  EXPECT_EQ(p[2] | p[3] << 8, 1102);
  // The first stored row is the image's last row, padded with three zero bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(p + 1078, p + 1086),
            (std::vector<std::uint8_t>{20, 21, 22, 23, 24, 0, 0, 0}));
  const auto parsed = gtest_util::ParseBmp(p);
  ASSERT_EQ(parsed.width, 5);
  EXPECT_EQ(parsed.height, 3);
  EXPECT_EQ(parsed.at(0, 4), 4);
  EXPECT_FALSE(MakeBitmap(cv::Mat()));
  EXPECT_FALSE(MakeBitmap(cv::Mat(2, 2, CV_8UC3)));
}

// Statuses 0, 4 and -1 have names, and any other value is reported with its number.
TEST(StatusName, KnownAndUnknown) {
  EXPECT_EQ(StatusName(0), "GRAPHELTOR_STATUS_SUCCESS");
  EXPECT_EQ(StatusName(4), "GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE");
  EXPECT_EQ(StatusName(-1), "GRAPHELTOR_STATUS_ERROR");
  EXPECT_EQ(StatusName(7), "unknown status=7");
}

TEST(ToneTable, SpotValues) {
  EXPECT_EQ(kToneTable[0], 0);
  EXPECT_EQ(kToneTable[2], 3);
  EXPECT_EQ(kToneTable[3], 4);
  EXPECT_EQ(kToneTable[120], 128);
  EXPECT_EQ(kToneTable[255], 255);
  // All 256 entries are checked to be non-decreasing.
  for (int i = 1; i < 256; ++i) EXPECT_GE(kToneTable[i], kToneTable[i - 1]);
}
