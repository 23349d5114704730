// The kinds of page that users convert, generated at A4 and 300 dpi: line drawing, text, smooth
// photo, photo with light per-pixel noise, a densely noisy scanned photo (over 100,000 regions
// in the corrected conversion), and a dithered picture (ordered dither on the upper half, error
// diffusion on the lower half).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace bench_pages {

enum class Kind { kLineDrawing, kText, kSmoothPhoto, kNoisyPhoto, kDenseNoisyPhoto, kDithered };

inline const std::vector<Kind>& AllKinds() {
  static const std::vector<Kind> kinds = {Kind::kLineDrawing, Kind::kText, Kind::kSmoothPhoto,
                                          Kind::kNoisyPhoto, Kind::kDenseNoisyPhoto, Kind::kDithered};
  return kinds;
}

inline const char* Name(Kind k) {
  switch (k) {
    case Kind::kLineDrawing: return "line_drawing";
    case Kind::kText: return "text";
    case Kind::kSmoothPhoto: return "smooth_photo";
    case Kind::kNoisyPhoto: return "noisy_photo";
    case Kind::kDenseNoisyPhoto: return "dense_noisy_photo";
    case Kind::kDithered: return "dithered";
  }
  return "?";
}

// Black and dark lines, outlines and a few filled marks, half of them anti-aliased as a scanner
// or a renderer leaves them.
inline cv::Mat LineDrawing(int cols, int rows, unsigned seed) {
  cv::RNG rng(seed);
  cv::Mat page(rows, cols, CV_8UC1, cv::Scalar(255));
  for (int i = 0; i < 400; ++i) {
    const cv::Scalar ink(rng.uniform(0, 3) == 0 ? rng.uniform(40, 160) : 0);
    const int type = rng.uniform(0, 2) ? cv::LINE_AA : cv::LINE_8;
    const cv::Point a(rng.uniform(0, cols), rng.uniform(0, rows));
    const int thickness = rng.uniform(1, 6);
    switch (rng.uniform(0, 5)) {
      case 0:
      case 1:
        cv::line(page, a, a + cv::Point(rng.uniform(-600, 600), rng.uniform(-600, 600)), ink, thickness, type);
        break;
      case 2:
        cv::circle(page, a, rng.uniform(10, 300), ink, thickness, type);
        break;
      case 3:
        cv::rectangle(page, a, a + cv::Point(rng.uniform(20, 500), rng.uniform(20, 500)), ink, thickness, type);
        break;
      default:
        cv::circle(page, a, rng.uniform(3, 15), ink, cv::FILLED, type);
        break;
    }
  }
  return page;
}

// Lines of anti-aliased words at about 12 points, a heading and a few gray captions.
inline cv::Mat Text(int cols, int rows, unsigned seed) {
  cv::RNG rng(seed);
  cv::Mat page(rows, cols, CV_8UC1, cv::Scalar(255));
  const char* words[] = {"tactile", "graphics", "braille", "the", "printer", "swell", "paper",
                         "map", "of", "and", "raised", "line", "reader", "figure", "scale", "42"};
  cv::putText(page, "Tactile Graphics Sample", cv::Point(150, 260), cv::FONT_HERSHEY_TRIPLEX, 4.0,
              cv::Scalar(0), 6, cv::LINE_AA);
  for (int y = 420; y < rows - 150; y += 70) {
    const bool caption = rng.uniform(0, 8) == 0;
    int x = 150;
    while (x < cols - 350) {
      const std::string w = words[rng.uniform(0, 16)];
      cv::putText(page, w, cv::Point(x, y), cv::FONT_HERSHEY_SIMPLEX, 1.4,
                  cv::Scalar(caption ? 110 : 0), 3, cv::LINE_AA);
      int base = 0;
      x += cv::getTextSize(w, cv::FONT_HERSHEY_SIMPLEX, 1.4, 3, &base).width + 30;
    }
  }
  return page;
}

// A smooth picture over the whole gray scale: a few broad light and dark blobs on a gradient.
inline cv::Mat SmoothPhoto(int cols, int rows, unsigned seed) {
  cv::RNG rng(seed);
  struct Blob {
    double x, y, r, a;
  };
  std::vector<Blob> blobs;
  for (int i = 0; i < 12; ++i)
    blobs.push_back({rng.uniform(0.0, double(cols)), rng.uniform(0.0, double(rows)),
                     rng.uniform(150.0, 900.0), rng.uniform(-160.0, 160.0)});
  cv::Mat page(rows, cols, CV_8UC1);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* p = page.ptr<std::uint8_t>(y);
    for (int x = 0; x < cols; ++x) {
      double v = 40.0 + 170.0 * (double(x) / cols + double(y) / rows) / 2.0;
      for (const Blob& b : blobs) {
        const double dx = (x - b.x) / b.r, dy = (y - b.y) / b.r;
        v += b.a * std::exp(-(dx * dx + dy * dy));
      }
      p[x] = cv::saturate_cast<std::uint8_t>(v);
    }
  }
  return page;
}

// The smooth picture with per-pixel Gaussian sensor noise of `sigma` gray levels, as a scanned
// or photographed page has it: 6 for a good sensor; 25 for a poor scan, where every gray range
// boundary the picture crosses breaks up into a fringe of many small regions.
inline cv::Mat NoisyPhoto(int cols, int rows, unsigned seed, double sigma = 6) {
  cv::Mat page = SmoothPhoto(cols, rows, seed);
  cv::Mat noise(rows, cols, CV_16SC1);
  cv::RNG rng(seed + 1);
  rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
  cv::Mat sum;
  page.convertTo(sum, CV_16SC1);
  sum += noise;
  sum.convertTo(page, CV_8UC1);
  return page;
}

// Pure black and white: an 8 x 8 Bayer dither on the upper half, Floyd-Steinberg error
// diffusion on the lower half, both of the smooth picture.
inline cv::Mat Dithered(int cols, int rows, unsigned seed) {
  const cv::Mat photo = SmoothPhoto(cols, rows, seed);
  cv::Mat page(rows, cols, CV_8UC1);
  static const int bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
  const int half = rows / 2;
  for (int y = 0; y < half; ++y)
    for (int x = 0; x < cols; ++x)
      page.at<std::uint8_t>(y, x) = photo.at<std::uint8_t>(y, x) * 64 / 256 > bayer[y % 8][x % 8] ? 255 : 0;
  std::vector<float> err(static_cast<std::size_t>(cols + 2), 0.f), next(err.size(), 0.f);
  for (int y = half; y < rows; ++y) {
    std::fill(next.begin(), next.end(), 0.f);
    for (int x = 0; x < cols; ++x) {
      const float v = photo.at<std::uint8_t>(y, x) + err[static_cast<std::size_t>(x + 1)];
      const float out = v < 128.f ? 0.f : 255.f;
      page.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(out);
      const float e = v - out;
      err[static_cast<std::size_t>(x + 2)] += e * 7 / 16;
      next[static_cast<std::size_t>(x)] += e * 3 / 16;
      next[static_cast<std::size_t>(x + 1)] += e * 5 / 16;
      next[static_cast<std::size_t>(x + 2)] += e * 1 / 16;
    }
    std::swap(err, next);
  }
  return page;
}

inline cv::Mat Make(Kind k, int cols, int rows, unsigned seed = 7) {
  switch (k) {
    case Kind::kLineDrawing: return LineDrawing(cols, rows, seed);
    case Kind::kText: return Text(cols, rows, seed);
    case Kind::kSmoothPhoto: return SmoothPhoto(cols, rows, seed);
    case Kind::kNoisyPhoto: return NoisyPhoto(cols, rows, seed);
    case Kind::kDenseNoisyPhoto: return NoisyPhoto(cols, rows, seed, 25);
    case Kind::kDithered: return Dithered(cols, rows, seed);
  }
  return {};
}

}  // namespace bench_pages
