// The library as an outside caller sees it: only grapheltor.h and libgrapheltor.so (Grapheltor.dll).
#include <gtest/gtest.h>
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <cwchar>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <regex>

#include "grapheltor.h"
#include "test_util.h"

namespace fs = std::filesystem;
using gtest_util::Bmp;
using gtest_util::ParseBmp;
using gtest_util::TempDir;

namespace {

// Non-null marker placed in output arguments before a call; checking that it is still there
// afterwards proves the library wrote nothing on failure or refusal.
void* const kSentinel = reinterpret_cast<void*>(0x1234);

// Wraps a settings body in the root element expected by InstallSettings, so each test only spells
// out the elements it cares about.
std::string Settings(const std::string& body) { return "<Grapheltor>" + body + "</Grapheltor>"; }

// Lower and upper pixel limits of 10 and 240; most expected bitmaps below show values clamped to
// exactly these numbers.
const char* kLimits = "<MinimumPixel>10</MinimumPixel><MaximumPixel>240</MaximumPixel>";

// Builds the maintenance block; log and images are written as decimal text, so 1 switches the
// trace log or the debug image dumps on and 0 leaves them off.
std::string Maintenance(const std::string& dir, int log, int images) {
  return "<Maintenance><OutputDir>" + dir + "</OutputDir><LogOutput>" + std::to_string(log) +
         "</LogOutput><ImageOutput>" + std::to_string(images) + "</ImageOutput></Maintenance>";
}

// Builds a single-channel 8-bit image row by row; the width comes from the first row, so the list
// must hold at least one row and every row must be that long.
cv::Mat Image(std::initializer_list<std::initializer_list<int>> rows) {
  // Rows are the image height and the first row's length its width, so {{7, 8}} gives a 1 x 2
  // image.
  cv::Mat m(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size()), CV_8UC1);
  int y = 0;
  for (const auto& r : rows) {
    int x = 0;
    for (int v : r) m.at<std::uint8_t>(y, x++) = static_cast<std::uint8_t>(v);
    ++y;
  }
  return m;
}

// Written by the tests' own file functions, so that names outside ASCII are right everywhere.
std::string SavePng(const TempDir& dir, const std::string& name, const cv::Mat& m) {
  // The PNG is encoded in memory and written with the test helper rather than cv::imwrite, so the
  // returned path is exactly the name the library will be asked to open.
  const std::string path = dir / name;
  std::vector<std::uint8_t> png;
  cv::imencode(".png", m, png);
  gtest_util::WriteFile(path, std::string(png.begin(), png.end()));
  return path;
}

// Renders each bitmap row as space-separated decimal values, so a failed comparison prints the
// whole picture in readable form.
std::vector<std::string> BmpRows(const Bmp& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.height; ++y) {
    std::string row;
    for (int x = 0; x < b.width; ++x) row += (x ? " " : "") + std::to_string(b.at(y, x));
    rows.push_back(row);
  }
  return rows;
}

// A batch converter over the example used by several tests.
struct ExampleConverter {
  // Owns the temporary folder holding the settings, the input picture and the log; as a member it
  // is destroyed only after the destructor body has closed the handle.
  TempDir dir;
  // Filled by the test's own OpenConverter call; it stays null if opening fails, which
  // CloseConverter accepts.
  void* handle = nullptr;
  std::string logDir, picture;
  // log and images switch the trace and the debug dumps; flags is copied verbatim into
  // ConvertionFlags, so "1" selects the start-from-white mode tested below.
  explicit ExampleConverter(int log = 1, int images = 0, const std::string& flags = "0") {
    logDir = dir / "log/out";
    gtest_util::InstallSettings(
        dir.path(), 1,
        Settings("<Description>試験</Description><ConvertionFlags>" + flags + "</ConvertionFlags>"
                 "<AreaList><Area BlobSize=\"4\" TableNo=\"1\"/></AreaList>"
                 "<GrayScaleCorrectionTable No=\"1\" Flags=\"0\" DivisionNum=\"1\">"
                 "<GrayScale RangeBegin=\"50\" RangeEnd=\"100\" Value=\"150\"/></GrayScaleCorrectionTable>" +
                 std::string(kLimits) + Maintenance(logDir, log, images)));
    // Five rows of six: a 2 x 2 block of 60 (area 4), a 3 x 3 block of 70 (area 9), a lone 5 at
    // the top right and a lone 250 at the left of row 3; every other pixel is 255.
    picture = SavePng(dir, "in.png", Image({{60, 60, 255, 255, 255, 5},
                                            {60, 60, 255, 70, 70, 70},
                                            {255, 255, 255, 70, 70, 70},
                                            {250, 255, 255, 70, 70, 70},
                                            {255, 255, 255, 255, 255, 255}}));
  }
  // Runs before dir is removed, so the log is complete and closed before its folder disappears.
  ~ExampleConverter() { CloseConverter(&handle); }
};

}  // namespace

// Settings numbers outside the accepted range are refused before any file is looked up; 0, 10000
// and -3 all give the same read error.
TEST(Lifecycle, SettingsNumberOutOfRangeLeavesHandleUntouched) {
  for (int no : {0, 10000, -3}) {
    void* h = kSentinel;
    EXPECT_EQ(OpenConverter(&h, no, 0), GRAPHELTOR_STATUS_READXML_ERROR);
    EXPECT_EQ(h, kSentinel);
  }
  TempDir dir;
  // A settings file that exists but carries a maximum pixel of 300 is refused on validation, not
  // on reading.
  gtest_util::InstallSettings(dir.path(), 2, "<x><MaximumPixel>300</MaximumPixel></x>");
  void* h = kSentinel;
  EXPECT_EQ(OpenConverter(&h, 2, 0), GRAPHELTOR_STATUS_READXML_ERROR);  // fails validation
  EXPECT_EQ(h, kSentinel);
  EXPECT_EQ(OpenConverter(&h, 3, 0), GRAPHELTOR_STATUS_READXML_ERROR);  // no such file
  EXPECT_EQ(h, kSentinel);
  // A null output pointer is reported as a handle error even though the settings number itself is
  // valid.
  EXPECT_EQ(OpenConverter(nullptr, 2, 0), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
}

// Both a null pointer and a pointer to a null handle must be no-ops; closing a real handle must
// reset the caller's variable to null.
TEST(Lifecycle, CloseAcceptsNullAndClearsTheHandle) {
  CloseConverter(nullptr);
  void* h = nullptr;
  CloseConverter(&h);
  EXPECT_EQ(OpenConverterUI(&h), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_NE(h, nullptr);
  CloseConverter(&h);
  EXPECT_EQ(h, nullptr);
}

// Every export called with a null handle; all report a handle error except GetGrayScaleBitmap,
// which returns the generic error status.
TEST(Lifecycle, NullHandles) {
  void* bmp = kSentinel;
  int* hist = nullptr;
  int count = 0;
  const wchar_t* wpath = L"/nonexistent";
  EXPECT_EQ(ReadImageFileA(nullptr, "/x"), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadImageFileW(nullptr, wpath), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadImageBytes(nullptr, "x", 1), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadImageA4FixSize(nullptr, wpath), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(SetAdjustmentParameter(nullptr, 0, 0, 0, 0, 0), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(SetEdgeDetectionParamerter(nullptr, 0, 0, 0, 0, 0), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetGrayScaleBitmap(nullptr, &bmp, 0), GRAPHELTOR_STATUS_ERROR);
  EXPECT_EQ(GetSrcBitmap(nullptr, &bmp), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetBinBitmap(nullptr, 0, 255, &bmp), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetPixelHistogram(nullptr, &hist, &count), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(Labeling(nullptr, nullptr), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetAreaPreview(nullptr), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  // Neither bitmap call touched its output argument, so bmp still holds the marker.
  EXPECT_EQ(bmp, kSentinel);
  // Releasing a null bitmap must return without crashing.
  ReleaseGrayScaleBitmap(nullptr);
}

// A handle from OpenConverter is a batch handle; the interactive exports reject it even after an
// image was read successfully.
TEST(Lifecycle, InteractiveExportsRefuseBatchHandles) {
  ExampleConverter c(0);
  ASSERT_EQ(OpenConverter(&c.handle, 1, 0), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(ReadImageFileA(c.handle, c.picture.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  void* bmp = kSentinel;
  int* hist = reinterpret_cast<int*>(kSentinel);
  int count = 77;
  EXPECT_EQ(GetSrcBitmap(c.handle, &bmp), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetBinBitmap(c.handle, 0, 255, &bmp), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetPixelHistogram(c.handle, &hist, &count), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(Labeling(c.handle, nullptr), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetAreaPreview(c.handle), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  // None of the rejected calls wrote to any output: bitmap, histogram pointer and count keep their
  // marker values.
  EXPECT_EQ(bmp, kSentinel);
  EXPECT_EQ(hist, reinterpret_cast<int*>(kSentinel));
  EXPECT_EQ(count, 77);
}

// Runs the full batch pipeline on the example image with the trace log on and compares both the
// bitmap and every line of the log.
TEST(Conversion, CorrectsRegionsByAreaAndWritesTheExactTrace) {
  ExampleConverter c;
  ASSERT_EQ(OpenConverter(&c.handle, 1, 0), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(ReadImageFileA(c.handle, c.picture.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  void* bmp = nullptr;
  ASSERT_EQ(GetGrayScaleBitmap(c.handle, &bmp, 0), GRAPHELTOR_STATUS_SUCCESS);
  // 60s in a region of 4 pixels: table 1 (x1.5); 70s in a region of 9: only limited;
  // 5 and 250 lie in gap ranges and are limited to 10 and 240; white stays white.
  EXPECT_EQ(BmpRows(ParseBmp(bmp)), (std::vector<std::string>{"90 90 255 255 255 10",
                                                               "90 90 255 70 70 70",
                                                               "255 255 255 70 70 70",
                                                               "240 255 255 70 70 70",
                                                               "255 255 255 255 255 255"}));
  // Closed before reading the log, so its last line is the CloseConverter entry.
  CloseConverter(&c.handle);
  // The areas 1, 4, 9 and 1 traced per tone range match the example image: area 4 is within
  // BlobSize 4 and gets table 1, area 9 falls in the 5 and up range, which uses table 0.
  const std::vector<std::string> expected = {
      "xml番号=1 ConvertionFlags=0x00 説明=試験",
      "面積設定 BlobSize=4       TableNo=1",
      "面積設定 BlobSize=8699840 TableNo=0",
      "補正テーブル TableNo=1 Flags=0x00000000 DivisionNum=1",
      "　　RangeBegin=50  RangeEnd=100 Value=1",
      "面積範囲 Begin=0       End=4       テーブル番号=1",
      "面積範囲 Begin=5       End=8699840 テーブル番号=0",
      "2値化範囲 Begin=0   End=49 テーブル番号=0",
      "2値化範囲 Begin=50  End=100 テーブル番号=1",
      "2値化範囲 Begin=101 End=255 テーブル番号=0",
      "処理対象テーブル番号=1",
      "補正後上限画素値 最小=10  最大=240",
      "OpenConverter status=GRAPHELTOR_STATUS_SUCCESS",
      "読み込み画像：" + c.picture + " width=6 height=5 area=30",
      "ReadImageFile status=GRAPHELTOR_STATUS_SUCCESS",
      "グレースケール補正 テーブル番号=0  諧調範囲=0  ～49  開始",
      "画像解析 連続領域1件を検出",
      "　　領域=1  x=5    y=0    width=1    height=1    area=1       テーブル番号=0",
      "グレースケール補正 テーブル番号=0  諧調範囲=0  ～49  終了",
      "グレースケール補正 テーブル番号=1  諧調範囲=50 ～100 開始",
      "画像解析 連続領域2件を検出",
      "　　領域=1  x=0    y=0    width=2    height=2    area=4       テーブル番号=1",
      "　　領域=2  x=3    y=1    width=3    height=3    area=9       テーブル番号=0",
      "グレースケール補正 テーブル番号=1  諧調範囲=50 ～100 終了",
      "グレースケール補正 テーブル番号=0  諧調範囲=101～255 開始",
      "画像解析 連続領域1件を検出",
      "　　領域=1  x=0    y=3    width=1    height=1    area=1       テーブル番号=0",
      "グレースケール補正 テーブル番号=0  諧調範囲=101～255 終了",
      "グレースケール補正処理 完了",
      "GetGrayScaleBitmap status=GRAPHELTOR_STATUS_SUCCESS",
      "CloseConverter",
  };
  // Exactly one log file must have been created in the configured folder.
  const auto names = gtest_util::ListFolder(c.logDir);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(gtest_util::LogTexts(c.logDir + "/" + names[0]), expected);
}

// Same image with ConvertionFlags 1; the expected rows hold only 240 and 255.
TEST(Conversion, StartFromWhiteKeepsOutsidePixelsWhite) {
  ExampleConverter c(0, 0, "1");
  ASSERT_EQ(OpenConverter(&c.handle, 1, 0), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(ReadImageFileA(c.handle, c.picture.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  void* bmp = nullptr;
  ASSERT_EQ(GetGrayScaleBitmap(c.handle, &bmp, 0), GRAPHELTOR_STATUS_SUCCESS);
  // Every region starts from 255: outside its table's range it is limited to 240, the table
  // range (50..100) does not hold 255 either.
  EXPECT_EQ(BmpRows(ParseBmp(bmp)), (std::vector<std::string>{"240 240 255 255 255 240",
                                                               "240 240 255 240 240 240",
                                                               "255 255 255 240 240 240",
                                                               "240 255 255 240 240 240",
                                                               "255 255 255 255 255 255"}));
}

// Two area entries map single pixels to table 1 and pairs to table 2, and both tables cover the
// same tone range 0..100.
TEST(Conversion, TwoTablesInOneRangeWorkOnWhatTheFirstLeft) {
  TempDir dir;
  gtest_util::InstallSettings(
      dir.path(), 5,
      Settings(std::string("<AreaList><Area BlobSize=\"1\" TableNo=\"1\"/><Area BlobSize=\"2\" TableNo=\"2\"/></AreaList>"
                           "<GrayScaleCorrectionTable No=\"1\" Flags=\"3\" DivisionNum=\"1\"><GrayScale RangeBegin=\"0\" RangeEnd=\"100\" Value=\"200\"/></GrayScaleCorrectionTable>"
                           "<GrayScaleCorrectionTable No=\"2\" Flags=\"2\" DivisionNum=\"1\"><GrayScale RangeBegin=\"0\" RangeEnd=\"100\" Value=\"40\"/></GrayScaleCorrectionTable>") +
               kLimits));
  void* h = nullptr;
  ASSERT_EQ(OpenConverter(&h, 5, 0), GRAPHELTOR_STATUS_SUCCESS);
  // The 20 is a region of area 1 and the two 30s a region of area 2; white pixels lie outside both
  // tables' ranges.
  const std::string png = SavePng(dir, "p.png", Image({{20, 255, 30, 30}, {255, 255, 255, 255}}));
  ASSERT_EQ(ReadImageFileA(h, png.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  void* bmp = nullptr;
  ASSERT_EQ(GetGrayScaleBitmap(h, &bmp, 0), GRAPHELTOR_STATUS_SUCCESS);
  // The single pixel: table 1 sets 200, then table 2 finds 200 outside its range and limits
  // it to 240 (no change). The pair: table 1 does not apply (limit: 30), table 2 gives 40.
  EXPECT_EQ(BmpRows(ParseBmp(bmp)), (std::vector<std::string>{"200 255 40 40", "255 255 255 255"}));
  CloseConverter(&h);
}

// ConvertionFlags 2 with no tables; the test checks that raw requests give fresh bitmaps without
// disturbing the corrected one.
TEST(Conversion, RawModeAppliesTheToneTableToTheSourceEachTime) {
  TempDir dir;
  gtest_util::InstallSettings(dir.path(), 6,
                              Settings(std::string("<ConvertionFlags>2</ConvertionFlags>") + kLimits));
  void* h = nullptr;
  ASSERT_EQ(OpenConverter(&h, 6, 0), GRAPHELTOR_STATUS_SUCCESS);
  const std::string png = SavePng(dir, "p.png", Image({{1, 2, 255}}));
  ASSERT_EQ(ReadImageFileA(h, png.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  void* corrected = nullptr;
  // With no table, the values 1 and 2 are only clamped to the lower limit, giving 10 10 255.
  ASSERT_EQ(GetGrayScaleBitmap(h, &corrected, 0), GRAPHELTOR_STATUS_SUCCESS);
  void* raw1 = nullptr;
  void* raw2 = nullptr;
  // Two consecutive raw requests return different results, 1 3 255 and then 1 4 255, so each raw
  // call changes what the next one sees.
  ASSERT_EQ(GetGrayScaleBitmap(h, &raw1, GRAPHELTOR_BITMAP_RAW), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(GetGrayScaleBitmap(h, &raw2, GRAPHELTOR_BITMAP_RAW), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_EQ(BmpRows(ParseBmp(raw1)), std::vector<std::string>{"1 3 255"});
  EXPECT_EQ(BmpRows(ParseBmp(raw2)), std::vector<std::string>{"1 4 255"});
  // The corrected bitmap of before is still the converter's and still valid.
  EXPECT_EQ(BmpRows(ParseBmp(corrected)), std::vector<std::string>{"10 10 255"});
  // Raw bitmaps belong to the caller and are released here; the corrected bitmap is not, since it
  // stays with the converter.
  ReleaseGrayScaleBitmap(raw1);
  ReleaseGrayScaleBitmap(raw2);
  CloseConverter(&h);
}

// A source that fails to decode replaces the previous good picture with nothing, unlike a path
// that cannot be found.
TEST(Acquisition, DamagedFileAfterAGoodOneLeavesNoSource) {
  ExampleConverter c(0);
  ASSERT_EQ(OpenConverter(&c.handle, 1, 0), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(ReadImageFileA(c.handle, c.picture.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  // The file starts like a PNG but the rest cannot be decoded, so reading reaches the decoder and
  // fails there.
  gtest_util::WriteFile(c.dir / "bad.png", "\x89PNG\r\n\x1a\nbroken");
  EXPECT_EQ(ReadImageFileA(c.handle, (c.dir / "bad.png").c_str()), GRAPHELTOR_STATUS_READIMAGE_ERROR);
  void* bmp = kSentinel;
  // With no source left, correction fails with the generic error and leaves the output marker in
  // place.
  EXPECT_EQ(GetGrayScaleBitmap(c.handle, &bmp, 0), GRAPHELTOR_STATUS_ERROR);
  EXPECT_EQ(bmp, kSentinel);
  // Missing files and folders leave the source as it was.
  ASSERT_EQ(ReadImageFileA(c.handle, c.picture.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  // A missing file, a folder and a null path all give FILENOTFOUND and keep the picture loaded
  // just before, as the final successful correction shows.
  EXPECT_EQ(ReadImageFileA(c.handle, (c.dir / "missing.png").c_str()), GRAPHELTOR_STATUS_FILENOTFOUND);
  EXPECT_EQ(ReadImageFileA(c.handle, c.dir.path().c_str()), GRAPHELTOR_STATUS_FILENOTFOUND);
  EXPECT_EQ(ReadImageFileA(c.handle, nullptr), GRAPHELTOR_STATUS_FILENOTFOUND);
  EXPECT_EQ(GetGrayScaleBitmap(c.handle, &bmp, 0), GRAPHELTOR_STATUS_SUCCESS);
}

TEST(Acquisition, WidePathsAndTheirLimit) {
  TempDir dir;
  void* h = nullptr;
  ASSERT_EQ(OpenConverterUI(&h), GRAPHELTOR_STATUS_SUCCESS);
  // The narrow name is written as UTF-8 through the test's file helper, and the wide call below
  // must find the same file.
  const std::string png = SavePng(dir, "画像.png", Image({{7, 8}}));
  std::wstring wide;
  // Each byte of the temporary folder path becomes one wide character, which spells the same path
  // only while that path is ASCII.
  for (char c : dir.path() + "/") wide += static_cast<wchar_t>(c);
  wide += L"\u753B\u50CF.png";
  EXPECT_EQ(ReadImageFileW(h, wide.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  void* bmp = nullptr;
  ASSERT_EQ(GetSrcBitmap(h, &bmp), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_EQ(BmpRows(ParseBmp(bmp)), std::vector<std::string>{"7 8"});
  // A path of 301 characters is refused as not found by both wide-path readers without touching
  // the current source.
  const std::wstring tooLong = L"/" + std::wstring(300, L'a');
  EXPECT_EQ(ReadImageFileW(h, tooLong.c_str()), GRAPHELTOR_STATUS_FILENOTFOUND);
  EXPECT_EQ(ReadImageA4FixSize(h, tooLong.c_str()), GRAPHELTOR_STATUS_FILENOTFOUND);
  ASSERT_EQ(GetSrcBitmap(h, &bmp), GRAPHELTOR_STATUS_SUCCESS);  // source unchanged
  EXPECT_EQ(ParseBmp(bmp).width, 2);
  CloseConverter(&h);
}

// Reads a PNG from memory, then checks which bad inputs keep and which clear the loaded picture.
TEST(Acquisition, BytesInMemory) {
  void* h = nullptr;
  ASSERT_EQ(OpenConverterUI(&h), GRAPHELTOR_STATUS_SUCCESS);
  std::vector<std::uint8_t> png;
  cv::imencode(".png", Image({{1, 2, 3}}), png);
  EXPECT_EQ(ReadImageBytes(h, reinterpret_cast<const char*>(png.data()), static_cast<int>(png.size())),
            GRAPHELTOR_STATUS_SUCCESS);
  // Null data gives the generic error and leaves the earlier picture in place, as the following
  // read confirms.
  EXPECT_EQ(ReadImageBytes(h, nullptr, 10), GRAPHELTOR_STATUS_ERROR);
  void* bmp = nullptr;
  ASSERT_EQ(GetSrcBitmap(h, &bmp), GRAPHELTOR_STATUS_SUCCESS);  // null data changed nothing
  EXPECT_EQ(BmpRows(ParseBmp(bmp)), std::vector<std::string>{"1 2 3"});
  // Undecodable bytes, a zero length and a negative length all give the image read error;
  // afterwards no source remains, so GetSrcBitmap fails.
  EXPECT_EQ(ReadImageBytes(h, "garbage", 7), GRAPHELTOR_STATUS_READIMAGE_ERROR);
  EXPECT_EQ(ReadImageBytes(h, "x", 0), GRAPHELTOR_STATUS_READIMAGE_ERROR);
  EXPECT_EQ(ReadImageBytes(h, "x", -5), GRAPHELTOR_STATUS_READIMAGE_ERROR);
  EXPECT_EQ(GetSrcBitmap(h, &bmp), GRAPHELTOR_STATUS_ERROR);
  CloseConverter(&h);
}

// Colour and alpha pictures are reduced to one gray channel whose value follows the usual luma
// weights.
TEST(Acquisition, ColourAndAlphaBecomeOneGrayChannel) {
  TempDir dir;
  void* h = nullptr;
  ASSERT_EQ(OpenConverterUI(&h), GRAPHELTOR_STATUS_SUCCESS);
  const std::string jpg = dir / "c.jpg";
  // OpenCV stores channels as BGR, so Scalar(0, 0, 255) is pure red; 0.299 x 255 is about 76,
  // hence the tolerance of 3 around 76.
  cv::imwrite(jpg, cv::Mat(8, 8, CV_8UC3, cv::Scalar(0, 0, 255)));
  ASSERT_EQ(ReadImageFileA(h, jpg.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  void* bmp = nullptr;
  ASSERT_EQ(GetSrcBitmap(h, &bmp), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_NEAR(ParseBmp(bmp).at(4, 4), 76, 3);  // pure red
  const std::string png = dir / "a.png";
  // Pure blue with alpha 0; 0.114 x 255 is about 29, so transparency does not turn the pixel white
  // or black.
  cv::imwrite(png, cv::Mat(2, 2, CV_8UC4, cv::Scalar(255, 0, 0, 0)));
  ASSERT_EQ(ReadImageFileA(h, png.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(GetSrcBitmap(h, &bmp), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_EQ(ParseBmp(bmp).at(0, 0), 29);  // pure blue, fully transparent: alpha dropped
  CloseConverter(&h);
}

// Each case gives the input size, the expected page size and how many white rows or columns border
// the kept picture.
TEST(Acquisition, A4Sizes) {
  const struct {
    int w, h;
    int outW, outH;
    int whiteBefore, whiteAfter;  // white rows (portrait) or columns (landscape)
  } cases[] = {
      {1000, 2000, 2480, 3508, 0, 0},  // scaled to 2480 x 4960, top part kept
      {3000, 2000, 3508, 2480, 0, 0},  // scaled to 3720 x 2480, left part kept
      {2000, 2000, 3508, 2480, 514, 514},
      {2480, 3507, 2480, 3508, 0, 1},
      {2480, 3500, 2480, 3508, 4, 4},
      {111, 157, 2480, 3508, 0, 1},
      // Scaled sides of 248000, 620000, 4960000 pixels: only the top or left part is resized.
      {1, 100, 2480, 3508, 0, 0},
      {4, 1000, 2480, 3508, 0, 0},
      {1, 2000, 2480, 3508, 0, 0},
      {2000, 1, 3508, 2480, 0, 0},
  };
  TempDir dir;
  void* h = nullptr;
  ASSERT_EQ(OpenConverterUI(&h), GRAPHELTOR_STATUS_SUCCESS);
  // All cases share one UI handle; each successful read replaces the source checked through
  // GetSrcBitmap.
  for (const auto& c : cases) {
    cv::Mat m(c.h, c.w, CV_8UC1, cv::Scalar(100));
    const std::string path = dir / ("p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
    cv::imwrite(path, m);
    std::wstring wide;
    // Same byte-per-character widening as above; the temporary path is assumed to be ASCII.
    for (char ch : path) wide += static_cast<wchar_t>(ch);
    int status = -5;
    // The page and the resized part are a few pages of pixels, whatever the picture's shape.
    const double grown = gtest_util::PeakGrowthMB([&] { status = ReadImageA4FixSize(h, wide.c_str()); });
    ASSERT_EQ(status, GRAPHELTOR_STATUS_SUCCESS);
    if (grown >= 0) {
      EXPECT_LT(grown, 80) << c.w << "x" << c.h;
    }
    void* bmp = nullptr;
    ASSERT_EQ(GetSrcBitmap(h, &bmp), GRAPHELTOR_STATUS_SUCCESS);
    const Bmp b = ParseBmp(bmp);
    ASSERT_EQ(b.width, c.outW) << c.w << "x" << c.h;
    ASSERT_EQ(b.height, c.outH) << c.w << "x" << c.h;
    // Only a strictly taller picture counts as portrait, so the 2000 x 2000 case becomes a 3508 x
    // 2480 page with (3508 - 2480) / 2 = 514 white columns on each side.
    const bool portrait = c.w < c.h;
    const int length = portrait ? b.height : b.width;
    // Samples column 5 for portrait and row 5 for landscape along the page's long side, so the
    // exact position of the white margins is checked.
    for (int i = 0; i < length; ++i) {
      const int v = portrait ? b.at(i, 5) : b.at(5, i);
      // For 2480 x 3507 the one missing row is expected at the end, and for 2480 x 3500 the eight
      // missing rows split 4 and 4.
      const bool white = i < c.whiteBefore || i >= length - c.whiteAfter;
      ASSERT_EQ(v, white ? 255 : 100) << c.w << "x" << c.h << " at " << i;
    }
  }
  CloseConverter(&h);
}

// Each refused input is offered through all three readers: file path, memory buffer and the A4
// path.
TEST(Acquisition, OnlyKnownPictureFormatsReachADecoder) {
  TempDir dir;
  void* h = nullptr;
  ASSERT_EQ(OpenConverterUI(&h), GRAPHELTOR_STATUS_SUCCESS);
  // 133 bytes with "DICM" at offset 128: OpenCV's DICOM decoder would abort the process.
  std::string dicom(128, '\0');
  dicom += "DICM";
  dicom += '\x02';
  // A PNG header declaring 32000 x 32000 pixels, with a megabyte of data behind it.
  std::string bomb("\x89PNG\r\n\x1a\n\x00\x00\x00\x0DIHDR\x00\x00\x7D\x00\x00\x00\x7D\x00\x08\x00\x00\x00\x00", 29);
  bomb += std::string(1 << 20, '\0');
  // Named .png although neither holds a PNG that decodes, so the file extension alone does not let
  // them through.
  const std::pair<const char*, std::string> refused[] = {{"dicom.png", dicom}, {"bomb.png", bomb}};
  for (const auto& [name, bytes] : refused) {
    gtest_util::WriteFile(dir / name, bytes);
    int status = -5;
    // Refusal must come before any large allocation: memory growth while reading stays under 40 MB
    // when it can be measured.
    const double grown = gtest_util::PeakGrowthMB([&] { status = ReadImageFileA(h, (dir / name).c_str()); });
    EXPECT_EQ(status, GRAPHELTOR_STATUS_READIMAGE_ERROR) << name;
    if (grown >= 0) {
      EXPECT_LT(grown, 40) << name;
    }
    EXPECT_EQ(ReadImageBytes(h, bytes.data(), static_cast<int>(bytes.size())), GRAPHELTOR_STATUS_READIMAGE_ERROR)
        << name;
    std::wstring wide;
    for (char ch : dir / name) wide += static_cast<wchar_t>(ch);
    EXPECT_EQ(ReadImageA4FixSize(h, wide.c_str()), GRAPHELTOR_STATUS_READIMAGE_ERROR) << name;
  }
  // A bitmap handed to Labeling whose bytes are the DICOM file's, size field included.
  std::string labelled = dicom;
  labelled[0] = 'B';
  labelled[1] = 'x';
  // labelled.size() is 133, which fits in the single byte written here.
  labelled[2] = static_cast<char>(labelled.size());
  EXPECT_EQ(Labeling(h, labelled.data()), GRAPHELTOR_STATUS_READIMAGE_ERROR);
  void* bmp = nullptr;
  // The refusals left the UI handle with no source picture.
  EXPECT_EQ(GetSrcBitmap(h, &bmp), GRAPHELTOR_STATUS_ERROR);  // no source after the refusals
  CloseConverter(&h);
}

// Two converters with different output folders share one log: the folder a/b is created for the
// first, and the second never gets a log of its own.
TEST(TraceLog, NestedOutputDirSharedLogAndCloseEndsLogging) {
  TempDir dir;
  const std::string first = dir / "a/b", second = dir / "c";
  gtest_util::InstallSettings(dir.path(), 7, Settings(kLimits + Maintenance(first, 1, 0)));
  gtest_util::InstallSettings(dir.path(), 8, Settings(kLimits + Maintenance(second, 1, 0)));
  void* h1 = nullptr;
  void* h2 = nullptr;
  ASSERT_EQ(OpenConverter(&h1, 7, 0), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(OpenConverter(&h2, 8, 0), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(gtest_util::ListFolder(first).size(), 1u);
  EXPECT_TRUE(gtest_util::ListFolder(second).empty());  // the first log stays the log
  const std::string log = first + "/" + gtest_util::ListFolder(first)[0];
  // Closing the first handle ends logging; the second handle's later failed read adds no line to
  // the log.
  CloseConverter(&h1);
  const auto before = gtest_util::LogTexts(log);
  EXPECT_EQ(before.back(), "CloseConverter");
  EXPECT_EQ(ReadImageFileA(h2, "/nonexistent"), GRAPHELTOR_STATUS_FILENOTFOUND);
  EXPECT_EQ(gtest_util::LogTexts(log), before);
  CloseConverter(&h2);
  // Reopening settings 7 appends to the same file found before, so its last line is the new
  // OpenConverter entry.
  ASSERT_EQ(OpenConverter(&h1, 7, 0), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_EQ(gtest_util::LogTexts(log).back(), "OpenConverter status=GRAPHELTOR_STATUS_SUCCESS");
  CloseConverter(&h1);
}

// Image dumps on and trace log off; one correction of the example image writes eight PNG files
// into the log folder.
TEST(TraceLog, DebugImagesInTheirOrder) {
  ExampleConverter c(0, 1);
  ASSERT_EQ(OpenConverter(&c.handle, 1, 0), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(ReadImageFileA(c.handle, c.picture.c_str()), GRAPHELTOR_STATUS_SUCCESS);
  void* bmp = nullptr;
  ASSERT_EQ(GetGrayScaleBitmap(c.handle, &bmp, 0), GRAPHELTOR_STATUS_SUCCESS);
  std::vector<std::string> names;
  for (const auto& n : gtest_util::ListFolder(c.logDir)) names.push_back(n);
  ASSERT_EQ(names.size(), 8u);
  // File names start with the time stamp, so their order is the order of writing, except
  // for dumps written within the same millisecond, which sort by name.
  std::multiset<std::string> kinds;
  // The capture group after the time stamp holds the dump's kind; a multiset compares kinds
  // without depending on order, which is not fixed within one millisecond.
  const std::regex stamp(R"(\d{8}_\d\d-\d\d-\d\d-\d{3}_(.*)\.png)");
  for (const auto& n : names) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(n, m, stamp)) << n;
    kinds.insert(m[1]);
  }
  EXPECT_EQ(kinds, (std::multiset<std::string>{"グレースケール", "2値化(0-49)", "補正後(0-49)",
                                               "2値化(50-100)", "補正後(50-100)", "2値化(101-255)",
                                               "補正後(101-255)", "補正終了"}));
  // The last name in the listing must decode as an image of the input's width, 6.
  const std::string lastFile = gtest_util::ReadFile(c.logDir + "/" + names.back());
  const cv::Mat last = cv::imdecode(std::vector<std::uint8_t>(lastFile.begin(), lastFile.end()),
                                    cv::IMREAD_UNCHANGED);
  EXPECT_EQ(last.cols, 6);
}

namespace {
// Every name must be exported exactly as spelled here, including SetEdgeDetectionParamerter.
const char* const kExports[] = {
    "OpenConverter",     "OpenConverterUI",        "CloseConverter",       "ReadImageFileA",
    "ReadImageFileW",    "ReadImageBytes",         "ReadImageA4FixSize",   "SetAdjustmentParameter",
    "SetEdgeDetectionParamerter", "GetGrayScaleBitmap", "ReleaseGrayScaleBitmap", "GetSrcBitmap",
    "GetBinBitmap",      "GetPixelHistogram",      "Labeling",             "GetAreaPreview"};
}  // namespace

#ifdef _WIN32
TEST(Exports, UndecoratedNamesInTheDll) {
  HMODULE lib = LoadLibraryA(GRAPHELTOR_LIBRARY_NAME);
  ASSERT_NE(lib, nullptr) << GetLastError();
  for (const char* name : kExports) EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  // Exported on Windows in addition to the shared list.
  EXPECT_NE(GetProcAddress(lib, "ReadImageDC"), nullptr);
  // A decorated form of OpenConverter must not be visible; only the plain names may be found.
  EXPECT_EQ(GetProcAddress(lib, "OpenConverter@12"), nullptr);
  EXPECT_EQ(GetProcAddress(lib, "_ZN10grapheltor10StatusNameB5cxx11Ei"), nullptr);
  FreeLibrary(lib);
}
#else
TEST(Exports, UndecoratedNamesInTheSharedLibrary) {
  // RTLD_NOW resolves every symbol at load time, so a library with unresolved dependencies fails
  // here rather than at a later call.
  void* lib = dlopen(GRAPHELTOR_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : kExports) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // Internals stay hidden.
  EXPECT_EQ(dlsym(lib, "_ZN10grapheltor10StatusNameB5cxx11Ei"), nullptr);
  dlclose(lib);
}
#endif
