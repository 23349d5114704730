/*
 * Exercises the preview functions of a converter handle on tiny grayscale images. Each test loads
 * an image through Interactive and asks for a histogram, a source, two-level, labeling or edge
 * bitmap. It then checks the returned 8-bit BMP pixels through gtest_util::ParseBmp. A handle has
 * to be opened and given an image before any preview call.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "grapheltor.h"
#include "test_util.h"

namespace {

// Opens a converter handle and hands it the image as encoded PNG bytes; the destructor closes the
// handle whichever check failed.
struct Interactive {
  void* h = nullptr;
  explicit Interactive(const cv::Mat& image) {
    EXPECT_EQ(OpenConverterUI(&h), 0);
    std::vector<std::uint8_t> png;
    cv::imencode(".png", image, png);
    EXPECT_EQ(ReadImageBytes(h, reinterpret_cast<const char*>(png.data()), static_cast<int>(png.size())), 0);
  }
  ~Interactive() { CloseConverter(&h); }
};

// A 30 by 30 white image with a black 14 by 14 square over rows and columns 8 to 21, giving one
// dark blob with edges on all four sides.
cv::Mat Square() {
  cv::Mat m(30, 30, CV_8UC1, cv::Scalar(255));
  m(cv::Rect(8, 8, 14, 14)).setTo(0);
  return m;
}

}  // namespace

TEST(Previews, HistogramOfTwoByTwo) {
  cv::Mat m = (cv::Mat_<std::uint8_t>(2, 2) << 0, 0, 255, 7);
  Interactive c(m);
  int* hist = nullptr;
  int count = 0;
  ASSERT_EQ(GetPixelHistogram(c.h, &hist, &count), GRAPHELTOR_STATUS_SUCCESS);
  ASSERT_EQ(count, 256);
  // The two zeros put 2 in bin 0, bins 7 and 255 get 1 each, and every other of the 256 bins must
  // stay zero.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(hist[i], i == 0 ? 2 : (i == 7 || i == 255) ? 1 : 0) << i;
}

TEST(Previews, SecondSourceBitmapReplacesTheFirst) {
  Interactive c(Square());
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(GetSrcBitmap(c.h, &first), GRAPHELTOR_STATUS_SUCCESS);
  // Parsing copies the pixels out, so the comparison does not depend on the first buffer after the
  // second call.
  const auto a = gtest_util::ParseBmp(first);
  ASSERT_EQ(GetSrcBitmap(c.h, &second), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_EQ(gtest_util::ParseBmp(second).pixels, a.pixels);
}

TEST(Previews, TwoLevelBitmapRanges) {
  cv::Mat m = (cv::Mat_<std::uint8_t>(1, 4) << 0, 150, 254, 255);
  Interactive c(m);
  void* bmp = nullptr;
  // With bounds 0 and 255 the values 0, 150 and 254 turn black but 255 stays white; the reversed
  // pair 200, 100 below marks nothing.
  ASSERT_EQ(GetBinBitmap(c.h, 0, 255, &bmp), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_EQ(gtest_util::ParseBmp(bmp).pixels, (std::vector<std::uint8_t>{0, 0, 0, 255}));
  ASSERT_EQ(GetBinBitmap(c.h, 200, 100, &bmp), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_EQ(gtest_util::ParseBmp(bmp).pixels, (std::vector<std::uint8_t>{255, 255, 255, 255}));
  ASSERT_EQ(GetBinBitmap(c.h, 100 + 256, 200, &bmp), GRAPHELTOR_STATUS_SUCCESS);  // low 8 bits
  // Taken as 100 to 200, only 150 falls inside and turns black.
  EXPECT_EQ(gtest_util::ParseBmp(bmp).pixels, (std::vector<std::uint8_t>{255, 0, 255, 255}));
}

TEST(Previews, LabelingTakesTheLengthFromTheHeader) {
  Interactive c(Square());
  void* bin = nullptr;
  ASSERT_EQ(GetBinBitmap(c.h, 0, 100, &bin), GRAPHELTOR_STATUS_SUCCESS);
  EXPECT_EQ(Labeling(c.h, bin), GRAPHELTOR_STATUS_SUCCESS);
  // Copies only the 1078 bytes of headers and palette, then writes each too-small length into the
  // header's size field; Labeling refuses every one, so it takes the length from that field.
  std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(bin),
                                 static_cast<const std::uint8_t*>(bin) + 1078);
  for (std::uint32_t size : {0u, 6u, 53u, 54u, 1077u}) {
    copy[2] = static_cast<std::uint8_t>(size);
    copy[3] = static_cast<std::uint8_t>(size >> 8);
    copy[4] = copy[5] = 0;
    EXPECT_EQ(Labeling(c.h, copy.data()), GRAPHELTOR_STATUS_READIMAGE_ERROR) << size;
  }
  EXPECT_EQ(Labeling(c.h, nullptr), GRAPHELTOR_STATUS_READIMAGE_ERROR);
  // The refused calls still leave the handle able to produce an area preview.
  EXPECT_EQ(GetAreaPreview(c.h), GRAPHELTOR_STATUS_SUCCESS);
}

TEST(Edges, FlagsZeroDrawsBlackLinesOnWhite) {
  Interactive c(Square());
  ASSERT_EQ(SetEdgeDetectionParamerter(c.h, 50, 150, 0, 0, 0), GRAPHELTOR_STATUS_SUCCESS);
  void* bmp = nullptr;
  ASSERT_EQ(GetGrayScaleBitmap(c.h, &bmp, 0), GRAPHELTOR_STATUS_SUCCESS);
  const auto b = gtest_util::ParseBmp(bmp);
  int black = 0;
  for (std::uint8_t v : b.pixels) {
    ASSERT_TRUE(v == 0 || v == 255);
    black += v == 0;
  }
  EXPECT_GT(black, 20);
  EXPECT_EQ(b.at(15, 15), 255);  // inside the square: no edge, white
  EXPECT_EQ(b.at(0, 0), 255);
}

TEST(Edges, CombineWithLineColour) {
  cv::Mat m = Square();
  m.setTo(200, m == 255);
  Interactive c(m);
  ASSERT_EQ(SetEdgeDetectionParamerter(c.h, 50, 150, 1, 128, 4), GRAPHELTOR_STATUS_SUCCESS);
  void* bmp = nullptr;
  ASSERT_EQ(GetGrayScaleBitmap(c.h, &bmp, 0), GRAPHELTOR_STATUS_SUCCESS);
  const auto b = gtest_util::ParseBmp(bmp);
  int edged = 0;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const int src = m.at<std::uint8_t>(y, x);
      const int v = b.at(y, x);
      // Square pixels are 0, and 0 & 128 is 0, so only background pixels at 200 can change, and
      // only down to 128.
      ASSERT_TRUE(v == src || v == (src & 128)) << y << "," << x;
      edged += v != src;
    }
  }
  EXPECT_GT(edged, 20);  // 200 & 128 = 128 along the dilated edges
}
