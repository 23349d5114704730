// The corrected conversion of an A4 page at 300 dpi against one connected-component labelling
// of the same page, side by side.
//   grapheltor_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <opencv2/imgproc.hpp>

#include "../tests/drawing.h"
#include "converter.h"

using namespace grapheltor;

namespace {

// Two tables over the whole gray scale, each split into 4 gray ranges, so every range is
// corrected by 2 tables.
ConverterSettings BenchSettings() {
  ConverterSettings s;
  s.number = 1;
  s.minimumPixel = 20;
  s.maximumPixel = 235;
  CorrectionTable t1;
  t1.divisionNum = 4;
  t1.ranges[{0, 255}] = 1.2;
  CorrectionTable t2;
  t2.flags = kTableAbsolute;
  t2.divisionNum = 4;
  t2.ranges[{0, 255}] = 128;
  s.tables[1] = t1;
  s.tables[2] = t2;
  s.areaList = {{0, 50, 1}, {0, 5000, 2}};
  NormaliseAreaList(s.areaList);
  return s;
}

struct Page {
  cv::Mat image = gtest_util::SyntheticDrawing(kA4Short, kA4Long, 7);
};
const Page& ThePage() {
  static Page page;
  return page;
}

class Converter : public LibOpenCV {
 public:
  ~Converter() override = default;
};

void PeakCounter(benchmark::State& state) {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_CorrectedConversion(benchmark::State& state) {
  Converter c;
  c.settings_ = BenchSettings();
  BuildPlan(c.settings_, c.plan_);
  c.source_ = ThePage().image.clone();
  if (state.range(0)) c.SetAdjustment(1.0, 1.5, 2.0, 1.0, 3.0);  // all five non-zero
  for (auto _ : state) {
    void* bmp = nullptr;
    if (c.GrayScaleBitmap(&bmp, 0) != 0) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(bmp);
  }
  PeakCounter(state);
}
BENCHMARK(BM_CorrectedConversion)->Arg(1)->ArgName("adjust")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConnectedComponentsWithStats(benchmark::State& state) {
  cv::Mat mask;
  cv::inRange(ThePage().image, cv::Scalar(0), cv::Scalar(127), mask);
  for (auto _ : state) {
    cv::Mat labels, stats, centroids;
    benchmark::DoNotOptimize(cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S));
  }
  PeakCounter(state);
}
BENCHMARK(BM_ConnectedComponentsWithStats)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
