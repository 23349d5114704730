// The corrected conversion of an A4 page at 300 dpi, for each kind of page users convert,
// against one single-threaded 8-connected connected-component labelling with statistics of the
// same page, timed side by side in the same iterations; and the peak memory of one conversion
// (open + load + convert) in a fresh process per kind.
//   grapheltor_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Counters: ratio = conversion time / labelling time (medians of the iterations; the labelling
// gets fresh outputs as any caller's first call does), ratio_warm = the same against a labelling
// into outputs it filled before, regions = regions of the labelled mask (gray 0..127),
// conv_regions = regions the conversion corrects (every gray range of the plan), peak_MB =
// peak resident memory of the fresh process (10^6 bytes), base_MB = its resident memory before
// the converter was opened (the libraries).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bitmap.h"
#include "converter.h"
#include "grapheltor.h"
#include "pages.h"
#include "settings.h"

using namespace grapheltor;
using bench_pages::Kind;

namespace {

// Two tables over the whole gray scale, each split into 4 gray ranges, so every range is
// corrected by 2 tables; regions up to 50 pixels go through table 1, up to 5000 through table 2.
const char* kSettings =
    "<Grapheltor><AreaList><Area BlobSize=\"50\" TableNo=\"1\"/><Area BlobSize=\"5000\" TableNo=\"2\"/></AreaList>"
    "<GrayScaleCorrectionTable No=\"1\" Flags=\"0\" DivisionNum=\"4\">"
    "<GrayScale RangeBegin=\"0\" RangeEnd=\"255\" Value=\"120\"/></GrayScaleCorrectionTable>"
    "<GrayScaleCorrectionTable No=\"2\" Flags=\"2\" DivisionNum=\"4\">"
    "<GrayScale RangeBegin=\"0\" RangeEnd=\"255\" Value=\"128\"/></GrayScaleCorrectionTable>"
    "<MinimumPixel>20</MinimumPixel><MaximumPixel>235</MaximumPixel></Grapheltor>";

// All five position and size adjustments non-zero (millimetres).
constexpr double kAdjust[5] = {1.0, 1.5, 2.0, 1.0, 3.0};

class Converter : public LibOpenCV {
 public:
  ~Converter() override = default;
};

const cv::Mat& Page(Kind k) {
  static std::map<Kind, cv::Mat> pages;
  auto it = pages.find(k);
  if (it == pages.end()) it = pages.emplace(k, bench_pages::Make(k, kA4Short, kA4Long)).first;
  return it->second;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// ---- peak memory of one conversion in a fresh process ----

double MaxRssMB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) * 1024.0 / 1e6;
}

// Run by the fresh process: open, load the page's PNG, convert, close; prints two numbers.
int PeakChild(const char* png) {
  const double base = MaxRssMB();
  void* h = nullptr;
  if (OpenConverter(&h, 1, 0) != GRAPHELTOR_STATUS_SUCCESS) return 2;
  SetAdjustmentParameter(h, kAdjust[0], kAdjust[1], kAdjust[2], kAdjust[3], kAdjust[4]);
  if (ReadImageFileA(h, png) != GRAPHELTOR_STATUS_SUCCESS) return 3;
  void* bmp = nullptr;
  if (GetGrayScaleBitmap(h, &bmp, 0) != GRAPHELTOR_STATUS_SUCCESS) return 4;
  CloseConverter(&h);
  std::printf("%.1f %.1f\n", base, MaxRssMB());
  return 0;
}

struct Peak {
  double base = -1, peak = -1;
};

// Writes the settings file and the page, then runs this program again to convert it.
Peak MeasurePeak(Kind k) {
  char folder[] = "/tmp/grapheltor_bench_XXXXXX";
  if (!mkdtemp(folder)) return {};
  const std::string dir = folder;
  const std::string sys = dir + "/System32";
  mkdir(sys.c_str(), 0755);
  std::ofstream(sys + "/Grapheltor1.xml") << kSettings;
  const std::string png = dir + "/" + bench_pages::Name(k) + ".png";
  cv::imwrite(png, Page(k));
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  Peak result;
  if (n > 0) {
    self[n] = 0;
    const std::string cmd = "SystemRoot=" + dir + " '" + self + "' --peak-child '" + png + "'";
    if (FILE* p = popen(cmd.c_str(), "r")) {
      if (std::fscanf(p, "%lf %lf", &result.base, &result.peak) != 2) result = {};
      pclose(p);
    }
  }
  std::remove(png.c_str());
  std::remove((sys + "/Grapheltor1.xml").c_str());
  rmdir(sys.c_str());
  rmdir(dir.c_str());
  return result;
}

// Regions of every gray range of the plan, each counted once (not once per table).
int ConversionRegions(const cv::Mat& page, const CorrectionPlan& plan) {
  int regions = 0;
  for (const auto& [range, tables] : plan.grayRanges) {
    cv::Mat labels;
    regions += cv::connectedComponents(RangeMask(page, range.first, range.second), labels, 8, CV_32S) - 1;
  }
  return regions;
}

// ---- speed against the labelling ----

void BM_Page(benchmark::State& state, Kind k) {
  const cv::Mat& page = Page(k);
  Converter c;
  if (ParseSettings(kSettings, 0, c.settings_) != GRAPHELTOR_STATUS_SUCCESS) {
    state.SkipWithError("settings");
    return;
  }
  BuildPlan(c.settings_, c.plan_);
  c.source_ = page;
  c.SetAdjustment(kAdjust[0], kAdjust[1], kAdjust[2], kAdjust[3], kAdjust[4]);
  // The bitmap must be byte for byte the one of the documented step-by-step path.
  {
    const BitmapPtr reference = MakeBitmap(c.ReferenceRaster());
    void* bmp = nullptr;
    if (c.GrayScaleBitmap(&bmp, 0) != GRAPHELTOR_STATUS_SUCCESS || !reference ||
        std::memcmp(bmp, reference.get(), kBmpHeaderSize + BmpStride(page.cols) * page.rows) != 0) {
      state.SkipWithError("the conversion differs from the step-by-step path");
      return;
    }
  }
  cv::Mat mask;
  cv::inRange(page, cv::Scalar(0), cv::Scalar(127), mask);
  std::vector<double> convert, label, warm;
  cv::Mat warmLabels, warmStats, warmCentroids;
  int regions = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    void* bmp = nullptr;
    if (c.GrayScaleBitmap(&bmp, 0) != GRAPHELTOR_STATUS_SUCCESS) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(bmp);
    const auto t1 = std::chrono::steady_clock::now();
    {
      cv::Mat labels, stats, centroids;
      regions = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S) - 1;
      benchmark::DoNotOptimize(labels.data);
    }
    const auto t2 = std::chrono::steady_clock::now();
    // The same labelling into outputs it wrote before: no fresh memory to touch.
    cv::connectedComponentsWithStats(mask, warmLabels, warmStats, warmCentroids, 8, CV_32S);
    benchmark::DoNotOptimize(warmLabels.data);
    const auto t3 = std::chrono::steady_clock::now();
    convert.push_back(Seconds(t0, t1));
    label.push_back(Seconds(t1, t2));
    warm.push_back(Seconds(t2, t3));
    state.SetIterationTime(Seconds(t0, t1));
  }
  const double conv = Median(convert), lab = Median(label), lab2 = Median(warm);
  state.counters["convert_ms"] = conv * 1e3;
  state.counters["label_ms"] = lab * 1e3;
  state.counters["ratio"] = conv / lab;
  state.counters["ratio_warm"] = conv / lab2;
  state.counters["regions"] = regions;
  state.counters["conv_regions"] = ConversionRegions(page, c.plan_);
  static std::map<Kind, Peak> peaks;
  if (!peaks.count(k)) peaks[k] = MeasurePeak(k);
  state.counters["peak_MB"] = peaks[k].peak;
  state.counters["base_MB"] = peaks[k].base;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-child") == 0) return PeakChild(argv[2]);
  // One thread for OpenCV as well: the labelling is compared single-threaded.
  cv::setNumThreads(1);
  for (Kind k : bench_pages::AllKinds()) {
    benchmark::RegisterBenchmark((std::string("BM_Page/") + bench_pages::Name(k)).c_str(), BM_Page, k)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
