// Writes one small picture in each format Grapheltor reads, and for each format one file whose
// first bytes are right but whose body the decoder cannot read, into the folder given.
// The cross-platform conversion check converts each on both platforms.
// Usage: make_format_samples FOLDER   (prints "name good|bad" per file written)
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A drawing with flat areas, edges and a gradient, so that the conversion has work to do.
cv::Mat Scene(int type) {
  cv::Mat gray(120, 160, CV_8UC1);
  for (int y = 0; y < gray.rows; ++y)
    for (int x = 0; x < gray.cols; ++x) gray.at<unsigned char>(y, x) = static_cast<unsigned char>((x * 255) / gray.cols);
  cv::rectangle(gray, {20, 20, 50, 40}, 0, cv::FILLED);
  cv::circle(gray, {110, 70}, 28, 240, 3);
  cv::line(gray, {5, 110}, {155, 90}, 30, 2);
  if (type == CV_8UC1) return gray;
  if (type == CV_16UC1) {
    cv::Mat wide;
    gray.convertTo(wide, CV_16UC1, 257.0);
    wide.at<unsigned short>(60, 80) = 12345;  // a value that 8 bits cannot hold
    return wide;
  }
  cv::Mat colour;
  cv::cvtColor(gray, colour, cv::COLOR_GRAY2BGR);
  cv::rectangle(colour, {90, 10, 40, 30}, cv::Scalar(200, 40, 10), cv::FILLED);
  cv::rectangle(colour, {30, 75, 40, 30}, cv::Scalar(10, 180, 60), cv::FILLED);
  return colour;
}

bool Write(const std::string& path, const cv::Mat& m, const std::vector<int>& params = {}) {
  return cv::imwrite(path, m, params);
}

// The first `keep` bytes of a good file: the signature is there, the body is not.
bool Truncate(const std::string& from, const std::string& to, std::size_t keep) {
  std::ifstream in(from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() <= keep) return false;
  std::ofstream out(to, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(keep));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_format_samples FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  const cv::Mat gray = Scene(CV_8UC1), colour = Scene(CV_8UC3), wide = Scene(CV_16UC1);
  struct Good {
    const char* name;
    const cv::Mat& picture;
    std::vector<int> params;
  };
  const Good good[] = {
      {"gray.png", gray, {}},
      {"colour.png", colour, {}},
      {"wide.png", wide, {}},
      {"photo.jpg", colour, {cv::IMWRITE_JPEG_QUALITY, 90}},
      {"picture.bmp", colour, {}},
      {"plain.tif", gray, {cv::IMWRITE_TIFF_COMPRESSION, 1}},
      {"lzw.tif", colour, {cv::IMWRITE_TIFF_COMPRESSION, 5}},
      {"wide.tif", wide, {cv::IMWRITE_TIFF_COMPRESSION, 1}},
      {"binary.pbm", gray > 128, {cv::IMWRITE_PXM_BINARY, 1}},
      {"text.pgm", gray, {cv::IMWRITE_PXM_BINARY, 0}},
      {"binary.pgm", gray, {cv::IMWRITE_PXM_BINARY, 1}},
      {"binary.ppm", colour, {cv::IMWRITE_PXM_BINARY, 1}},
      {"lossless.webp", colour, {cv::IMWRITE_WEBP_QUALITY, 101}},
      {"lossy.webp", colour, {cv::IMWRITE_WEBP_QUALITY, 80}},
  };
  for (const auto& g : good) {
    const std::string path = dir + "/" + g.name;
    if (!Write(path, g.picture, g.params)) {
      std::fprintf(stderr, "make_format_samples: could not write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s good\n", g.name);
  }
  // Cut short: each format's signature check accepts them, the decoder cannot read them. A JPEG
  // cut after its tables still decodes (as a partly gray picture), so it is cut inside them.
  const struct {
    const char *from, *to;
    std::size_t keep;
  } broken[] = {{"gray.png", "cut.png", 2000},        {"photo.jpg", "cut.jpg", 100},
                {"picture.bmp", "cut.bmp", 10000},    {"plain.tif", "cut.tif", 5000},
                {"lzw.tif", "cut-lzw.tif", 3000},     {"binary.pgm", "cut.pgm", 5000},
                {"lossless.webp", "cut.webp", 300}};
  for (const auto& b : broken) {
    if (!Truncate(dir + "/" + b.from, dir + "/" + b.to, b.keep)) {
      std::fprintf(stderr, "make_format_samples: could not write %s\n", b.to);
      return 1;
    }
    std::printf("%s bad\n", b.to);
  }
  return 0;
}
