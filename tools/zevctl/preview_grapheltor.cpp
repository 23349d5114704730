// zevctl preview: what a settings dialog sees through an interactive converter — the picture
// as a bitmap, the two-level preview of one gray range and the gray-level histogram.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "grapheltor.h"
#include "zevctl.h"

namespace zevctl::image {
std::string StatusName(int status);
bool WriteBitmap(const void* bitmap, const std::string& path, std::string& error);
}  // namespace zevctl::image

namespace {

struct PreviewOptions {
  std::string input, outDir;
  std::vector<int> range{0, 254};
};

int RunPreview(const PreviewOptions& o) {
  using zevctl::image::StatusName;
  struct Handle {
    void* h = nullptr;
    ~Handle() { CloseConverter(&h); }
  } conv;
  int st = OpenConverterUI(&conv.h);
  if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail("interactive converter: " + StatusName(st));
  st = ReadImageFileA(conv.h, o.input.c_str());
  if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail(o.input + ": " + StatusName(st));
  std::string error;
  void* bitmap = nullptr;
  st = GetSrcBitmap(conv.h, &bitmap);
  if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail("source bitmap: " + StatusName(st));
  if (!zevctl::image::WriteBitmap(bitmap, o.outDir + "/source.bmp", error)) return zevctl::Fail(error);
  st = GetBinBitmap(conv.h, o.range[0], o.range[1], &bitmap);
  if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail("two-level preview: " + StatusName(st));
  if (!zevctl::image::WriteBitmap(bitmap, o.outDir + "/binary.bmp", error)) return zevctl::Fail(error);
  int* histogram = nullptr;
  int count = 0;
  st = GetPixelHistogram(conv.h, &histogram, &count);
  if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail("histogram: " + StatusName(st));
  const std::string csv = o.outDir + "/histogram.csv";
  std::ofstream out(csv, std::ios::trunc);
  out << "gray,count\n";
  for (int i = 0; i < count; ++i) out << i << "," << histogram[i] << "\n";
  out.close();
  if (!out) return zevctl::Fail("cannot write " + csv);
  std::printf("%s: source.bmp, binary.bmp (gray %d..%d), histogram.csv\n", o.outDir.c_str(),
              o.range[0], o.range[1]);
  return zevctl::kExitOk;
}

void RegisterPreview(CLI::App& app, zevctl::Action& action) {
  auto o = std::make_shared<PreviewOptions>();
  CLI::App* cmd = app.add_subcommand(
      "preview", "Write a picture's bitmap, the two-level preview of a gray range and its histogram");
  cmd->add_option("INPUT", o->input, "picture file")->required();
  cmd->add_option("--range", o->range, "gray range LO,HI shown black in binary.bmp")
      ->delimiter(',')
      ->expected(2);
  cmd->add_option("OUTDIR", o->outDir, "existing folder for source.bmp, binary.bmp, histogram.csv")
      ->required()
      ->check(CLI::ExistingDirectory);
  cmd->callback([&action, o] { action = [o] { return RunPreview(*o); }; });
}

zevctl::Registrar reg(&RegisterPreview);

}  // namespace
