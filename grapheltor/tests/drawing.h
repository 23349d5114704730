// A synthetic drawing for tests and the benchmark: a white page with filled shapes, lines,
// gradients and speckles in many gray levels, so that every gray range holds regions of many
// sizes, touching and nested.
#pragma once
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace gtest_util {

inline cv::Mat SyntheticDrawing(int cols, int rows, unsigned seed) {
  cv::RNG rng(seed);
  cv::Mat page(rows, cols, CV_8UC1, cv::Scalar(255));
  const int scale = std::max(1, std::min(cols, rows) / 100);
  // A horizontal gradient band.
  const int bandTop = rows / 3, bandHeight = std::max(1, rows / 12);
  for (int y = bandTop; y < std::min(rows, bandTop + bandHeight); ++y)
    for (int x = 0; x < cols; ++x) page.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(x * 255 / cols);
  const int shapes = 40 + (cols * rows) / 40000;
  for (int i = 0; i < shapes; ++i) {
    const cv::Scalar gray(rng.uniform(0, 256));
    const cv::Point a(rng.uniform(0, cols), rng.uniform(0, rows));
    const int size = rng.uniform(1, 12 * scale + 2);
    switch (rng.uniform(0, 4)) {
      case 0:
        cv::rectangle(page, a, a + cv::Point(size, rng.uniform(1, 12 * scale + 2)), gray, cv::FILLED);
        break;
      case 1:
        cv::circle(page, a, size, gray, cv::FILLED);
        break;
      case 2:
        cv::line(page, a, cv::Point(rng.uniform(0, cols), rng.uniform(0, rows)), gray,
                 rng.uniform(1, 4));
        break;
      default:
        cv::ellipse(page, a, cv::Size(size, size / 2 + 1), rng.uniform(0, 180), 0, 360, gray, 2);
        break;
    }
  }
  // Speckles: single pixels and tiny clusters.
  const int specks = (cols * rows) / 500;
  for (int i = 0; i < specks; ++i) {
    const int x = rng.uniform(0, cols), y = rng.uniform(0, rows);
    page.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(rng.uniform(0, 256));
  }
  return page;
}

}  // namespace gtest_util
