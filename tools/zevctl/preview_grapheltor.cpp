// zevctl preview: what a settings dialog sees through an interactive converter — the picture
// as a bitmap, the two-level preview of one gray range and the gray-level histogram.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grapheltor.h"
#include "image_common.h"
#include "zevctl.h"

namespace {

// range holds LO and HI; without --range it is 0..254.
struct PreviewOptions {
  std::string input, outDir;
  std::vector<int> range{0, 254};
};

// Writes source.bmp, binary.bmp and histogram.csv into outDir. The folder is made first, so the
// converter is not opened when the folder cannot be created.
int RunPreview(const PreviewOptions& o) {
  using zevctl::Fail;
  using zevctl::image::StatusName;
  std::error_code ec;
  std::filesystem::create_directories(o.outDir, ec);
  if (ec) return Fail("cannot create the folder " + o.outDir + ": " + ec.message());
  // Converter closes the handle on every return below.
  zevctl::image::Converter conv;
  int st = OpenConverterUI(&conv.h);
  if (st != GRAPHELTOR_STATUS_SUCCESS) return Fail("interactive converter: " + StatusName(st));
  st = ReadImageFileA(conv.h, o.input.c_str());
  if (st != GRAPHELTOR_STATUS_SUCCESS)
    return Fail(o.input + ": the picture could not be loaded (" + StatusName(st) + ")");
  std::string error;
  void* bitmap = nullptr;
  st = GetSrcBitmap(conv.h, &bitmap);
  if (st != GRAPHELTOR_STATUS_SUCCESS) return Fail("source bitmap: " + StatusName(st));
  if (!zevctl::image::WriteBitmap(bitmap, o.outDir + "/source.bmp", error)) return Fail(error);
  // The same bitmap pointer is reused for the two-level picture of gray levels LO..HI.
  st = GetBinBitmap(conv.h, o.range[0], o.range[1], &bitmap);
  if (st != GRAPHELTOR_STATUS_SUCCESS) return Fail("two-level preview: " + StatusName(st));
  if (!zevctl::image::WriteBitmap(bitmap, o.outDir + "/binary.bmp", error)) return Fail(error);
  int* histogram = nullptr;
  int count = 0;
  st = GetPixelHistogram(conv.h, &histogram, &count);
  if (st != GRAPHELTOR_STATUS_SUCCESS) return Fail("histogram: " + StatusName(st));
  std::ostringstream csv;
  csv << "gray,count\n";
  // One row per gray level from 0 to count-1; with count 256 the file has 257 lines, counting the
  // header.
  for (int i = 0; i < count; ++i) csv << i << "," << histogram[i] << "\n";
  const std::string text = csv.str();
  // Written whole, like the bitmaps, so a failure leaves no cut file behind.
  if (!zevctl::image::WriteFileWhole(o.outDir + "/histogram.csv", text.data(), text.size(), error))
    return Fail(error);
  std::printf("%s: source.bmp, binary.bmp (gray %d..%d), histogram.csv\n", o.outDir.c_str(),
              o.range[0], o.range[1]);
  return zevctl::kExitOk;
}

}  // namespace

namespace zevctl {

void AddPreviewCommand(CLI::App& app, Action& action) {
  auto o = std::make_shared<PreviewOptions>();
  CLI::App* cmd = app.add_subcommand(
      "preview", "Write a picture's bitmap, the two-level preview of a gray range and its histogram");
  cmd->add_option("INPUT", o->input, "picture file")->required();
  // Takes exactly two comma-separated values, each checked against 0..255.
  cmd->add_option("--range", o->range, "gray range LO,HI (0..255) shown black in binary.bmp")
      ->delimiter(',')
      ->expected(2)
      ->check(CLI::Range(0, 255));
  cmd->add_option("OUTDIR", o->outDir, "folder for source.bmp, binary.bmp, histogram.csv (made when missing)")
      ->required();
  cmd->callback([&action, o] { action = [o] { return RunPreview(*o); }; });
}

}  // namespace zevctl
