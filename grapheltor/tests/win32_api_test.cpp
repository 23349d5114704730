// Grapheltor.dll on its home platform: device-context capture, wide paths through the OEM code
// page of Japanese Windows, the trace log and dumps under Japanese Windows paths, and settings
// beside the calling program.
#include <gtest/gtest.h>
#include <windows.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <regex>
#include <string>
#include <vector>

#include "grapheltor.h"
#include "test_util.h"

using gtest_util::Bmp;
using gtest_util::ParseBmp;
using gtest_util::TempDir;

namespace {

std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

void SavePng(const std::string& path, const cv::Mat& m) {
  std::vector<std::uint8_t> png;
  cv::imencode(".png", m, png);
  gtest_util::WriteFile(path, std::string(png.begin(), png.end()));
}

// The converter's source image, read back through GetSrcBitmap.
Bmp Source(void* h) {
  void* bmp = nullptr;
  if (GetSrcBitmap(h, &bmp) != GRAPHELTOR_STATUS_SUCCESS) return {};
  return ParseBmp(bmp);
}

// A memory device context holding a white 32-bit picture with known shapes in pure grays, and the
// picture as the gray values that were drawn.
struct Drawing {
  static constexpr int kWidth = 41, kHeight = 29;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  cv::Mat expected{kHeight, kWidth, CV_8UC1, cv::Scalar(255)};

  Drawing() {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;  // top-down, unlike the capture
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    previous = SelectObject(dc, bitmap);
    Fill(0, 0, kWidth, kHeight, 255);
    Fill(3, 2, 12, 9, 0);      // black block at the top left
    Fill(20, 4, 37, 20, 128);  // mid gray
    Fill(5, 15, 6, 27, 200);   // a one-pixel line
    Fill(30, 24, 41, 29, 60);  // touching the right and bottom edges
    GdiFlush();
  }
  ~Drawing() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Fills [left, right) x [top, bottom) with a pure gray through GDI and in the expectation.
  void Fill(int left, int top, int right, int bottom, int gray) {
    const RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(RGB(gray, gray, gray));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    expected(cv::Rect(left, top, right - left, bottom - top)).setTo(gray);
  }
};

cv::Mat AsMat(const Bmp& b) {
  return cv::Mat(b.height, b.width, CV_8UC1, const_cast<std::uint8_t*>(b.pixels.data())).clone();
}

// Positions where two pictures of the same size differ, for a readable failure.
std::string Differences(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size()) return "sizes differ";
  std::string out;
  for (int y = 0; y < a.rows; ++y)
    for (int x = 0; x < a.cols; ++x)
      if (a.at<std::uint8_t>(y, x) != b.at<std::uint8_t>(y, x) && out.size() < 300)
        out += "(" + std::to_string(x) + "," + std::to_string(y) + ")=" +
               std::to_string(a.at<std::uint8_t>(y, x)) + "/" + std::to_string(b.at<std::uint8_t>(y, x)) + " ";
  return out;
}

struct Interactive {
  void* h = nullptr;
  Interactive() { OpenConverterUI(&h); }
  ~Interactive() { CloseConverter(&h); }
};

}  // namespace

TEST(ReadImageDC, CapturesWhatWasDrawnAsGray) {
  Drawing d;
  Interactive c;
  ASSERT_EQ(ReadImageDC(c.h, d.dc, Drawing::kWidth, Drawing::kHeight), GRAPHELTOR_STATUS_SUCCESS);
  const Bmp b = Source(c.h);
  ASSERT_EQ(b.width, Drawing::kWidth);
  ASSERT_EQ(b.height, Drawing::kHeight);
  EXPECT_EQ(Differences(AsMat(b), d.expected), "");
}

TEST(ReadImageDC, TakesTheTopLeftOfALargerPicture) {
  Drawing d;
  Interactive c;
  ASSERT_EQ(ReadImageDC(c.h, d.dc, 25, 10), GRAPHELTOR_STATUS_SUCCESS);
  const Bmp b = Source(c.h);
  ASSERT_EQ(b.width, 25);
  ASSERT_EQ(b.height, 10);
  EXPECT_EQ(Differences(AsMat(b), d.expected(cv::Rect(0, 0, 25, 10))), "");
}

TEST(ReadImageDC, FailedCapturesLeaveTheSourceAsItWas) {
  Drawing d;
  Interactive c;
  TempDir dir;
  SavePng(dir / "p.png", cv::Mat(2, 3, CV_8UC1, cv::Scalar(77)));
  ASSERT_EQ(ReadImageFileA(c.h, (dir / "p.png").c_str()), GRAPHELTOR_STATUS_SUCCESS);

  HDC metafile = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);  // no pixels to copy
  const struct {
    const char* what;
    HDC dc;
    int width, height;
  } cases[] = {
      {"handle that is no device context", reinterpret_cast<HDC>(0x5a5a5a), 10, 10},
      {"metafile context", metafile, 10, 10},
      {"zero width", d.dc, 0, 10},
      {"negative height", d.dc, 10, -3},
      {"size beyond the length ReadImageBytes takes", d.dc, 30000, 30000},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(ReadImageDC(c.h, k.dc, k.width, k.height), GRAPHELTOR_STATUS_READIMAGE_ERROR) << k.what;
    const Bmp b = Source(c.h);
    EXPECT_EQ(b.width, 3) << k.what;
    EXPECT_EQ(b.pixels, std::vector<std::uint8_t>(6, 77)) << k.what;
  }
  DeleteEnhMetaFile(CloseEnhMetaFile(metafile));
  EXPECT_EQ(ReadImageDC(nullptr, d.dc, 10, 10), GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
}

TEST(ReadImageDC, TracedAndDumpedAsBytes) {
  TempDir dir;
  const std::string out = dir / "out";
  gtest_util::InstallSettings(
      dir.path(), 41,
      "<Grapheltor><MinimumPixel>0</MinimumPixel><MaximumPixel>255</MaximumPixel><Maintenance>"
      "<OutputDir>" + out + "</OutputDir><LogOutput>1</LogOutput><ImageOutput>1</ImageOutput>"
      "</Maintenance></Grapheltor>");
  Drawing d;
  void* h = nullptr;
  ASSERT_EQ(OpenConverter(&h, 41, 0), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(ReadImageDC(h, d.dc, 8, 5), GRAPHELTOR_STATUS_SUCCESS);
  CloseConverter(&h);

  std::string log, dat;
  for (const auto& name : gtest_util::ListFolder(out)) {
    if (std::regex_match(name, std::regex(R"(\d{8}\.log)"))) log = name;
    if (std::regex_match(name, std::regex(R"(\d{8}_\d\d-\d\d-\d\d-\d{3}_入力バイトデータ\.dat)"))) dat = name;
  }
  ASSERT_FALSE(log.empty());
  const auto lines = gtest_util::LogTexts(out + "\\" + log);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "読み込み画像：バイナリデータ width=8 height=5 area=40");
  EXPECT_EQ(lines[lines.size() - 2], "ReadImageBytes status=GRAPHELTOR_STATUS_SUCCESS");
  // The bytes handed on: a 32-bit BMP file, headers as documented, rows bottom-up.
  ASSERT_FALSE(dat.empty());
  const std::string bytes = gtest_util::ReadFile(out + "\\" + dat);
  ASSERT_EQ(bytes.size(), 54u + 8 * 5 * 4);
  const auto u32 = [&](int off) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[off]) |
                                      static_cast<std::uint8_t>(bytes[off + 1]) << 8 |
                                      static_cast<std::uint8_t>(bytes[off + 2]) << 16 |
                                      static_cast<std::uint8_t>(bytes[off + 3]) << 24);
  };
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), bytes.size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 8u);
  EXPECT_EQ(u32(22), 5u);
  EXPECT_EQ(u32(26), 1u | 32u << 16);
  for (int off = 30; off < 54; off += 4) EXPECT_EQ(u32(off), 0u) << off;
  // Last row first: row 4 of the drawing is white at x 0..2, black from x 3 on.
  EXPECT_EQ(u32(54) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(u32(54 + 3 * 4) & 0xFFFFFF, 0u);
  // First stored row is the bottom row 4; the top row 0 comes last and is all white.
  EXPECT_EQ(u32(54 + 4 * 8 * 4 + 3 * 4) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(WidePaths, JapaneseNamesThroughTheOemCodePage) {
  ASSERT_EQ(GetOEMCP(), 932u) << "run under a Japanese locale (LC_ALL=ja_JP.UTF-8 for Wine)";
  TempDir dir;
  CreateDirectoryW(Wide(dir / "日本語フォルダ").c_str(), nullptr);
  const std::string picture = dir / "日本語フォルダ/画像ファイル.png";
  SavePng(picture, cv::Mat(3, 4, CV_8UC1, cv::Scalar(90)));
  Interactive c;
  EXPECT_EQ(ReadImageFileW(c.h, Wide(picture).c_str()), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_EQ(Source(c.h).width, 4);
  EXPECT_EQ(ReadImageA4FixSize(c.h, Wide(picture).c_str()), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_EQ(Source(c.h).height, 2480);
}

TEST(WidePaths, NamesTheCodePageCannotHoldAreNotFound) {
  TempDir dir;
  // Each file exists; a lossy conversion would open another one or a name with '?'.
  SavePng(dir / "한국.png", cv::Mat(1, 1, CV_8UC1, cv::Scalar(1)));
  SavePng(dir / "cafe.png", cv::Mat(1, 1, CV_8UC1, cv::Scalar(2)));
  SavePng(dir / "café.png", cv::Mat(1, 1, CV_8UC1, cv::Scalar(3)));
  Interactive c;
  SavePng(dir / "ok.png", cv::Mat(1, 2, CV_8UC1, cv::Scalar(4)));
  ASSERT_EQ(ReadImageFileW(c.h, Wide(dir / "ok.png").c_str()), GRAPHELTOR_STATUS_SUCCESS);
  for (const char* name : {"한국.png", "café.png"}) {
    EXPECT_EQ(ReadImageFileW(c.h, Wide(dir / name).c_str()), GRAPHELTOR_STATUS_FILENOTFOUND) << name;
    EXPECT_EQ(ReadImageA4FixSize(c.h, Wide(dir / name).c_str()), GRAPHELTOR_STATUS_FILENOTFOUND) << name;
  }
  EXPECT_EQ(Source(c.h).width, 2);  // unchanged
}

TEST(WidePaths, TheLimitCountsOemBytesNotCharacters) {
  Interactive c;
  const auto chars = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "画";
    return s;
  };
  for (std::size_t extra : {0, 1}) {
    TempDir dir;
    // dir + "\\" + a + "\\" + b + "\\p.png" in at most 259 bytes, with n characters "画" (two
    // bytes each) shared between the folders a and b (two levels: the host's file names have a
    // limit of their own).
    const std::size_t n = (259 - dir.path().size() - 8) / 2 + extra;
    const std::string a = dir / chars(n / 2), b = a + "\\" + chars(n - n / 2);
    ASSERT_TRUE(CreateDirectoryW(Wide(a).c_str(), nullptr)) << n;
    ASSERT_TRUE(CreateDirectoryW(Wide(b).c_str(), nullptr)) << n;
    const std::string picture = b + "\\p.png";
    SavePng(picture, cv::Mat(1, 1, CV_8UC1, cv::Scalar(5)));
    ASSERT_LT(Wide(picture).size(), 260u);
    EXPECT_EQ(ReadImageFileW(c.h, Wide(picture).c_str()),
              extra == 0 ? GRAPHELTOR_STATUS_SUCCESS : GRAPHELTOR_STATUS_FILENOTFOUND)
        << n << " characters";
  }
}

TEST(TraceLog, JapaneseWindowsPathsForTheLogAndDumps) {
  TempDir dir;
  const std::string out = dir / "ログ/深い/階層";
  gtest_util::InstallSettings(
      dir.path(), 42,
      "<Grapheltor><Description>説明</Description><MinimumPixel>0</MinimumPixel>"
      "<MaximumPixel>255</MaximumPixel><Maintenance><OutputDir>" + out +
      "</OutputDir><LogOutput>1</LogOutput><ImageOutput>1</ImageOutput></Maintenance></Grapheltor>");
  SavePng(dir / "p.png", cv::Mat(2, 2, CV_8UC1, cv::Scalar(10)));
  void* h = nullptr;
  ASSERT_EQ(OpenConverter(&h, 42, 0), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(ReadImageFileA(h, (dir / "p.png").c_str()), GRAPHELTOR_STATUS_SUCCESS);
  CloseConverter(&h);
  const auto names = gtest_util::ListFolder(out);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\d{8}\.log)"))) << names[0];
  EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(\d{8}_\d\d-\d\d-\d\d-\d{3}_グレースケール\.png)")))
      << names[1];
  const auto lines = gtest_util::LogTexts(out + "\\" + names[0]);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "xml番号=42 ConvertionFlags=0x00 説明=説明");
}

TEST(SettingsLocation, BesideTheCallingProgram) {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::wstring folder(exe, n);
  folder.resize(folder.rfind(L'\\'));
  const std::wstring file = folder + L"\\Grapheltor9321.xml";
  HANDLE f = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  const char xml[] = "<x><MaximumPixel>200</MaximumPixel></x>";
  DWORD written = 0;
  WriteFile(f, xml, sizeof xml - 1, &written, nullptr);
  CloseHandle(f);
  void* h = nullptr;
  EXPECT_EQ(OpenConverter(&h, 9321, GRAPHELTOR_OPEN_EXE_FOLDER), GRAPHELTOR_STATUS_SUCCESS);
  CloseConverter(&h);
  gtest_util::SetEnv("SystemRoot", "C:\\nonexistent");
  EXPECT_EQ(OpenConverter(&h, 9321, 0), GRAPHELTOR_STATUS_READXML_ERROR);
  DeleteFileW(file.c_str());
}

// The same library on a Windows whose code pages are Western (ANSI 1252, OEM 437).
namespace {
std::string Cp932(const std::string& utf8) {
  const std::wstring w = Wide(utf8);
  const int n = WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}
}  // namespace

TEST(WesternCodePage, SettingsWithJapaneseTextStayUsable) {
  if (GetACP() != 1252) GTEST_SKIP() << "needs the Western code pages (LC_ALL=en_US.UTF-8 for Wine)";
  TempDir dir;
  const std::string out = dir / "log";
  gtest_util::InstallSettings(
      dir.path(), 43,
      "<Grapheltor><Description>試験 A</Description><MinimumPixel>0</MinimumPixel>"
      "<MaximumPixel>255</MaximumPixel><Maintenance><OutputDir>" + out +
      "</OutputDir><LogOutput>1</LogOutput></Maintenance></Grapheltor>");
  void* h = nullptr;
  ASSERT_EQ(OpenConverter(&h, 43, 0), GRAPHELTOR_STATUS_SUCCESS);
  CloseConverter(&h);
  const auto names = gtest_util::ListFolder(out);
  ASSERT_EQ(names.size(), 1u);
  // The library's own texts are those of Japanese Windows whatever the machine's code page;
  // what the code page lacks of the description shows as '?'.
  const std::string log = gtest_util::ReadFile(out + "\\" + names[0]);
  EXPECT_NE(log.find(Cp932("xml番号=43 ConvertionFlags=0x00 説明=") + "?? A\r\n"), std::string::npos) << log;
}

TEST(WesternCodePage, JapaneseWidePathsDoNotConvert) {
  if (GetOEMCP() != 437) GTEST_SKIP() << "needs the Western code pages (LC_ALL=en_US.UTF-8 for Wine)";
  TempDir dir;
  SavePng(dir / "画像.png", cv::Mat(1, 1, CV_8UC1, cv::Scalar(1)));
  Interactive c;
  EXPECT_EQ(ReadImageFileW(c.h, Wide(dir / "画像.png").c_str()), GRAPHELTOR_STATUS_FILENOTFOUND);
}
