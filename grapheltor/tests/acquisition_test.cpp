// Which bytes may reach a decoder, the size read from headers, A4 sizing without the whole
// resize, and files written whole or not at all.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "converter.h"
#include "decode.h"
#include "grapheltor.h"
#include "test_util.h"
#include "whole_file.h"

using namespace grapheltor;

namespace {

void Put32Be(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
}
void Put32Le(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
void Put16(std::string& s, std::uint32_t v, bool bigEndian) {
  if (bigEndian) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
  } else {
    s += static_cast<char>(v);
    s += static_cast<char>(v >> 8);
  }
}

// Headers that declare a size and carry no pixels, one per accepted format.
std::string PngHeader(std::uint32_t w, std::uint32_t h) {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  Put32Be(s, 13);
  s += "IHDR";
  Put32Be(s, w);
  Put32Be(s, h);
  s += std::string("\x08\x00\x00\x00\x00", 5);
  Put32Be(s, 0);
  return s;
}
std::string JpegHeader(std::uint32_t w, std::uint32_t h) {
  std::string s("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  s += std::string("\xFF\xFF\xC0\x00\x0B\x08", 6);  // with a fill byte before the marker
  Put16(s, h, true);
  Put16(s, w, true);
  s += std::string("\x01\x01\x11\x00", 4);
  return s;
}
std::string BmpHeader(std::uint32_t w, std::uint32_t h) {
  std::string s = "BM";
  Put32Le(s, 0);
  Put32Le(s, 0);
  Put32Le(s, 54);
  Put32Le(s, 40);
  Put32Le(s, w);
  Put32Le(s, static_cast<std::uint32_t>(-static_cast<std::int32_t>(h)));  // top-down
  s += std::string(28, '\0');
  return s;
}
std::string TiffHeader(std::uint32_t w, std::uint32_t h, bool bigEndian) {
  std::string s = bigEndian ? std::string("MM\x00*", 4) : std::string("II*\x00", 4);
  auto put32 = [&](std::uint32_t v) { bigEndian ? Put32Be(s, v) : Put32Le(s, v); };
  put32(8);
  Put16(s, 3, bigEndian);
  Put16(s, 259, bigEndian);  // an entry of another tag first
  Put16(s, 3, bigEndian);
  put32(1);
  put32(0);
  Put16(s, 256, bigEndian);
  Put16(s, 4, bigEndian);  // LONG
  put32(1);
  put32(w);
  Put16(s, 257, bigEndian);
  Put16(s, 3, bigEndian);  // SHORT, in the first two bytes of the field
  put32(1);
  Put16(s, h, bigEndian);
  Put16(s, 0, bigEndian);
  put32(0);
  return s;
}
std::string PnmHeader(std::uint32_t w, std::uint32_t h) {
  return "P5\n# a comment\n" + std::to_string(w) + " \t" + std::to_string(h) + "\n255\n";
}
std::string WebpHeader(std::uint32_t w, std::uint32_t h) {
  std::string s = "RIFF";
  Put32Le(s, 22);
  s += "WEBPVP8X";
  Put32Le(s, 10);
  Put32Le(s, 0);
  for (std::uint32_t v : {w - 1, h - 1})
    for (int i = 0; i < 3; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

ImageHeader HeaderOf(const std::string& bytes) {
  MemorySource source(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return ReadImageHeader(source);
}
bool DecodableBytes(const std::string& bytes) {
  MemorySource source(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return Decodable(source);
}

}  // namespace

TEST(ImageFormats, EveryAcceptedFormatDecodesToOneGrayChannel) {
  cv::Mat colour(5, 7, CV_8UC3), gray(5, 7, CV_8UC1);
  cv::randu(colour, 0, 256);
  cv::randu(gray, 0, 256);
  const struct {
    const char* ext;
    ImageFormat format;
  } cases[] = {{".png", ImageFormat::kPng},  {".jpg", ImageFormat::kJpeg}, {".bmp", ImageFormat::kBmp},
               {".tiff", ImageFormat::kTiff}, {".pgm", ImageFormat::kPnm}, {".ppm", ImageFormat::kPnm},
               {".pbm", ImageFormat::kPnm},  {".webp", ImageFormat::kWebp}};
  for (const auto& c : cases) {
    if (!cv::haveImageWriter(c.ext)) continue;  // WebP where OpenCV has it
    std::vector<std::uint8_t> bytes;
    const bool grayOnly = std::string(c.ext) == ".pgm" || std::string(c.ext) == ".pbm";
    ASSERT_TRUE(cv::imencode(c.ext, grayOnly ? gray : colour, bytes)) << c.ext;
    MemorySource source(bytes.data(), bytes.size());
    const ImageHeader h = ReadImageHeader(source);
    EXPECT_EQ(h.format, c.format) << c.ext;
    EXPECT_EQ(h.width, 7u) << c.ext;
    EXPECT_EQ(h.height, 5u) << c.ext;
    cv::Mat decoded;
    ASSERT_EQ(DecodeGrayBytes(bytes.data(), bytes.size(), decoded), GRAPHELTOR_STATUS_SUCCESS) << c.ext;
    EXPECT_EQ(decoded.type(), CV_8UC1) << c.ext;
    EXPECT_EQ(decoded.size(), cv::Size(7, 5)) << c.ext;
  }
}

TEST(ImageFormats, OtherSignaturesNeverReachADecoder) {
  std::string dicom(128, '\0');
  dicom += "DICM";
  dicom += std::string(1, '\x02');
  const std::string refused[] = {
      dicom,                                         // the decoder that aborts on odd input
      "P7\nWIDTH 2\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x01\x02\x03\x04",
      "Pf\n2 2\n-1.0\n",                             // float map
      "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n",
      std::string("\x59\xA6\x6A\x95", 4) + std::string(40, '\0'),            // Sun raster
      std::string("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12) + std::string(40, '\0'),  // JPEG 2000
      std::string("\x76\x2F\x31\x01", 4) + std::string(40, '\0'),            // OpenEXR
      "GIF89a\x02\x00\x02\x00",
      "P5",                                          // no white space after the magic
      "BM",                                          // too short for its header
      std::string("\x89PNG\r\n\x1a\n", 8) + std::string(30, '\0'),  // no IHDR
      std::string("\xFF\xD8\xFF\xDA\x00\x02", 6),   // image data before any frame header
      "",
  };
  for (const std::string& bytes : refused) {
    EXPECT_FALSE(DecodableBytes(bytes)) << bytes.substr(0, 12);
    cv::Mat out(2, 2, CV_8UC1);
    EXPECT_EQ(DecodeGrayBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out),
              GRAPHELTOR_STATUS_READIMAGE_ERROR);
    EXPECT_TRUE(out.empty());
  }
  // Formats OpenCV itself would decode are refused as well.
  for (const char* ext : {".jp2", ".exr", ".pfm", ".pam", ".hdr", ".ras"}) {
    std::vector<std::uint8_t> bytes;
    const cv::Mat m = std::string(ext) == ".exr" || std::string(ext) == ".pfm" || std::string(ext) == ".hdr"
                          ? cv::Mat(4, 4, CV_32FC3, cv::Scalar(0.5, 0.5, 0.5))
                          : cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    if (!cv::haveImageWriter(ext)) continue;
    try {
      if (!cv::imencode(ext, m, bytes)) continue;
    } catch (const cv::Exception&) {
      continue;
    }
    cv::Mat out;
    EXPECT_EQ(DecodeGrayBytes(bytes.data(), bytes.size(), out), GRAPHELTOR_STATUS_READIMAGE_ERROR) << ext;
  }
}

TEST(ImageFormats, SizeReadFromTheHeaderAndBounded) {
  using Make = std::string (*)(std::uint32_t, std::uint32_t);
  const struct {
    const char* name;
    Make make;
  } formats[] = {
      {"PNG", PngHeader},
      {"JPEG", JpegHeader},
      {"BMP", BmpHeader},
      {"TIFF little-endian", [](std::uint32_t w, std::uint32_t h) { return TiffHeader(w, h, false); }},
      {"TIFF big-endian", [](std::uint32_t w, std::uint32_t h) { return TiffHeader(w, h, true); }},
      {"PNM", PnmHeader},
      {"WebP", WebpHeader},
  };
  const struct {
    std::uint32_t w, h;
    bool decodable;
  } sizes[] = {{3, 2, true}, {20000, 20000, true}, {20001, 20000, false}, {20000, 20001, false},
               {32000, 32000, false}, {1, 65535, true}};
  for (const auto& f : formats) {
    for (const auto& z : sizes) {
      const std::string bytes = f.make(z.w, z.h);
      const ImageHeader h = HeaderOf(bytes);
      EXPECT_EQ(h.width, z.w) << f.name;
      EXPECT_EQ(h.height, z.h) << f.name;
      EXPECT_EQ(DecodableBytes(bytes), z.decodable) << f.name << " " << z.w << "x" << z.h;
    }
    // A zero side is no picture (WebP headers store the sides less one).
    if (f.make != WebpHeader) {
      EXPECT_FALSE(DecodableBytes(f.make(0, 5))) << f.name;
    }
  }
  // Sizes beyond 32 bits from a PNM header.
  EXPECT_FALSE(DecodableBytes("P5 99999999999 2 255 "));
}

namespace {
// The documented A4 sizing: the whole picture resized, then cut or padded.
cv::Mat WholeA4(const cv::Mat& image) {
  const bool portrait = image.cols < image.rows;
  const cv::Size size =
      portrait ? cv::Size(kA4Short, static_cast<int>(static_cast<double>(image.rows) / image.cols * kA4Short))
               : cv::Size(static_cast<int>(static_cast<double>(image.cols) / image.rows * kA4Short), kA4Short);
  cv::Mat resized;
  cv::resize(image, resized, size, 0, 0, cv::INTER_LINEAR);
  return CutOrPad(resized, portrait);
}
}  // namespace

TEST(A4Sizing, OnlyThePartThatSurvivesIsResized) {
  const struct {
    int w, h;
    bool whole;  // the picture is resized whole
    bool exact;  // same pixels as the whole resize
  } cases[] = {
      // Ordinary pictures, the documented examples among them.
      {1000, 2000, true, true}, {3000, 2000, true, true}, {2000, 2000, true, true}, {2480, 3507, true, true},
      {111, 157, true, true},   {2480, 3500, true, true}, {6000, 2000, true, true}, {700, 2900, true, true},
      {30, 100, true, true},
      // Long pictures whose first lines resize by the same steps as the whole.
      {1, 5, false, true},      {5, 1, false, true},      {40, 300, false, true},   {300, 40, false, true},
      {8, 61, false, true},     {61, 8, false, true},     {500, 2500, false, true}, {2500, 500, false, true},
      // No small part has the whole's exact ratio: the nearest one.
      {3, 20, false, false},    {20, 3, false, false},    {7, 31, false, false},    {31, 7, false, false},
  };
  cv::RNG rng(5);
  for (const auto& c : cases) {
    A4Plan plan;
    ASSERT_TRUE(PlanA4(c.w, c.h, plan));
    EXPECT_EQ(plan.used == std::max(c.w, c.h), c.whole) << c.w << "x" << c.h;
    EXPECT_EQ(plan.exact, c.exact) << c.w << "x" << c.h;
    cv::Mat picture(c.h, c.w, CV_8UC1);
    if (c.exact) {
      rng.fill(picture, cv::RNG::UNIFORM, 0, 256);  // every pixel its own value: any step shows
    } else {
      // A smooth picture: the nearest ratio moves lines by less than one.
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
          picture.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>((x + 2 * y) * 255 / (c.w + 2 * c.h));
    }
    const cv::Mat page = FitToA4(picture), reference = WholeA4(picture);
    ASSERT_EQ(page.size(), c.w < c.h ? cv::Size(kA4Short, kA4Long) : cv::Size(kA4Long, kA4Short));
    ASSERT_EQ(page.size(), reference.size());
    const double diff = cv::norm(page, reference, cv::NORM_INF);
    if (c.exact) {
      EXPECT_EQ(diff, 0) << c.w << "x" << c.h;
    } else {
      EXPECT_LE(diff, 2) << c.w << "x" << c.h;
    }
  }
}

TEST(A4Sizing, ExtremeAspectRatiosNeedOnlyAFewPages) {
  const struct {
    std::int64_t w, h;
  } cases[] = {{1, 100},      {4, 1000},     {1, 2000},          {2000, 1},         {1, 1000000},
               {1000000, 1},  {3, 100000000}, {1, 400000000},    {400000000, 1},    {19999, 20000}};
  for (const auto& c : cases) {
    A4Plan plan;
    ASSERT_TRUE(PlanA4(static_cast<int>(c.w), static_cast<int>(c.h), plan)) << c.w << "x" << c.h;
    const std::int64_t length = std::max(c.w, c.h);
    EXPECT_EQ(plan.portrait, c.w < c.h);
    EXPECT_GE(plan.scaled, kA4Short);
    EXPECT_LE(plan.used, length);
    EXPECT_GE(plan.resized, std::min<std::int64_t>(plan.scaled, kA4Long)) << c.w << "x" << c.h;
    EXPECT_LE(plan.resized, 3 * kA4Long + 128) << c.w << "x" << c.h;  // at most three pages and a margin
  }
  for (const auto& c : {cv::Size(1, 100), cv::Size(4, 1000), cv::Size(1, 2000), cv::Size(2000, 1),
                        cv::Size(1, 1000000), cv::Size(1000000, 1)}) {
    cv::Mat picture(c, CV_8UC1);
    for (int i = 0; i < static_cast<int>(picture.total()); ++i) picture.data[i] = static_cast<std::uint8_t>(i * 37);
    const cv::Mat page = FitToA4(picture);
    EXPECT_EQ(page.size(), c.width < c.height ? cv::Size(kA4Short, kA4Long) : cv::Size(kA4Long, kA4Short));
  }
}

TEST(WholeFile, ReplacesTheOldFileOrLeavesItAsItWas) {
  gtest_util::TempDir dir;
  const std::string target = dir / "out.bmp";
  gtest_util::WriteFile(target, "the good old file");
  const std::string big(100000, 'x');
#ifndef _WIN32
  // A file-size limit cuts the write short: the old file stays, nothing else is left.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool cut = WriteWholeFile(target, big.data(), big.size());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(cut);
  EXPECT_EQ(gtest_util::ReadFile(target), "the good old file");
  EXPECT_EQ(gtest_util::ListFolder(dir.path()), std::vector<std::string>{"out.bmp"});
#endif
  // A folder that does not exist: nothing written.
  EXPECT_FALSE(WriteWholeFile(dir / "missing/out.bmp", big.data(), big.size()));
  // Otherwise the new content replaces the old at once.
  ASSERT_TRUE(WriteWholeFile(target, big.data(), big.size()));
  EXPECT_EQ(gtest_util::ReadFile(target), big);
  ASSERT_TRUE(WriteWholeFile(dir / "empty.dat", nullptr, 0));
  EXPECT_EQ(gtest_util::ListFolder(dir.path()), (std::vector<std::string>{"empty.dat", "out.bmp"}));
}
