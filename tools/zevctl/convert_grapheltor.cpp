// zevctl convert: a picture to the 8-bit gray BMP that goes to the printing side, through
// Grapheltor's C interface with a numbered settings file.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "grapheltor.h"
#include "image_common.h"
#include "zev/platform/utf.h"
#include "zevctl.h"

namespace {

// A path argument as wide text: Windows hands arguments over in the ANSI code page.
std::wstring A4Path(const std::string& arg) {
#ifdef _WIN32
  // The first call only measures the wide length; zero or less gives an empty path.
  const int n = MultiByteToWideChar(CP_ACP, 0, arg.data(), static_cast<int>(arg.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, arg.data(), static_cast<int>(arg.size()), out.data(), n);
  return out;
#else
  // Elsewhere the bytes go through PathToWide so that every byte of a POSIX name survives.
  return zev::platform::utf::PathToWide<wchar_t>(arg);
#endif
}

struct ConvertOptions {
  int settings = 0;
  bool exeDir = false;
  bool raw = false;
  bool a4 = false;
  std::string input, output;
  // Used only when exactly five values came; the options take five each.
  std::vector<double> adjust;
  std::vector<double> edge;
};

// Millimetres of position and size correction: a page is 297 mm long.
constexpr double kMaxAdjustMm = 297.0;

// Each --edge field with its range; the integers must be whole numbers.
struct EdgeField {
  const char* name;
  double lo, hi;
  bool integer;
};
// Order matches the five comma-separated --edge values, index for index.
constexpr EdgeField kEdgeFields[5] = {
    {"T1 (lower threshold)", -1.0, 10000.0, false},
    {"T2 (upper threshold)", -1.0, 10000.0, false},
    {"DILATE (passes)", 0.0, 100.0, true},
    {"COLOUR (gray of the lines)", 0.0, 255.0, true},
    {"FLAGS (bits 0..3)", 0.0, 15.0, true},
};

void CheckNumbers(const ConvertOptions& o) {
  for (double v : o.adjust) {
    if (!std::isfinite(v) || std::fabs(v) > kMaxAdjustMm)
      throw CLI::ValidationError("--adjust", "each correction must lie within -297..297 mm");
  }
  // The bound of 5 keeps the index inside kEdgeFields even if more values got through.
  for (size_t i = 0; i < o.edge.size() && i < 5; ++i) {
    const EdgeField& f = kEdgeFields[i];
    const double v = o.edge[i];
    // Non-finite values fail too; the floor test rejects 2.5 for DILATE but takes 2.0.
    if (!std::isfinite(v) || v < f.lo || v > f.hi || (f.integer && v != std::floor(v)))
      throw CLI::ValidationError("--edge", std::string(f.name) + " must be " +
                                               (f.integer ? "a whole number " : "") + "within " +
                                               std::to_string(static_cast<int>(f.lo)) + ".." +
                                               std::to_string(static_cast<int>(f.hi)));
  }
}

int RunConvert(const ConvertOptions& o) {
  using zevctl::image::StatusName;
  zevctl::image::Converter conv;
  // The settings file is opened before any parameter is set, and every later call uses its handle.
  int st = OpenConverter(&conv.h, o.settings, o.exeDir ? GRAPHELTOR_OPEN_EXE_FOLDER : 0);
  if (st != GRAPHELTOR_STATUS_SUCCESS)
    return zevctl::Fail(zevctl::image::SettingsFailure(o.settings, o.exeDir, st));
  if (o.adjust.size() == 5) {
    st = SetAdjustmentParameter(conv.h, o.adjust[0], o.adjust[1], o.adjust[2], o.adjust[3], o.adjust[4]);
    if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail("--adjust: " + StatusName(st));
  }
  if (o.edge.size() == 5) {
    st = SetEdgeDetectionParamerter(conv.h, o.edge[0], o.edge[1], static_cast<int>(o.edge[2]),
                                    static_cast<int>(o.edge[3]), static_cast<int>(o.edge[4]));
    if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail("--edge: " + StatusName(st));
  }
  // The A4 load takes a wide path only; every byte of a POSIX name survives the way there.
  st = o.a4 ? ReadImageA4FixSize(conv.h, A4Path(o.input).c_str())
            : ReadImageFileA(conv.h, o.input.c_str());
  if (st != GRAPHELTOR_STATUS_SUCCESS)
    return zevctl::Fail(o.input + ": the picture could not be loaded (" + StatusName(st) + ")");
  void* bitmap = nullptr;
  st = GetGrayScaleBitmap(conv.h, &bitmap, o.raw ? GRAPHELTOR_BITMAP_RAW : 0);
  if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail("conversion: " + StatusName(st));
  std::string error;
  const bool written = zevctl::image::WriteBitmap(bitmap, o.output, error);
  // Dimensions are read before a raw bitmap is released on the next line.
  const std::string dims = zevctl::image::Dimensions(bitmap);
  if (o.raw) ReleaseGrayScaleBitmap(bitmap);
  if (!written) return zevctl::Fail(error);
  // Reached only when the file was written; a write failure returns through Fail.
  std::printf("%s: %s pixels, 8-bit gray\n", o.output.c_str(), dims.c_str());
  return zevctl::kExitOk;
}

}  // namespace

namespace zevctl {

void AddConvertCommand(CLI::App& app, Action& action) {
  // Shared so the options outlive this function; both lambdas hold a reference to them.
  auto o = std::make_shared<ConvertOptions>();
  CLI::App* cmd = app.add_subcommand(
      "convert", "Convert a picture into an 8-bit gray BMP with a numbered Grapheltor settings file");
  cmd->add_option("--settings", o->settings, "settings number N of GrapheltorN.xml (1..9999)")
      ->required()
      ->check(CLI::Range(1, 9999));
  cmd->add_flag("--exe-dir", o->exeDir,
                "read the settings file beside this program instead of the system folder");
  cmd->add_flag("--raw", o->raw, "no gray correction (tone table only when the settings ask for it)");
  cmd->add_flag("--a4", o->a4, "bring the picture to A4 at 300 dpi first");
  cmd->add_option("--adjust", o->adjust,
                  "position and size corrections in mm (each -297..297): origin X, origin Y, "
                  "X-axis skew, Y-axis stretch left, Y-axis stretch right")
      ->delimiter(',')
      ->expected(5);
  cmd->add_option("--edge", o->edge,
                  "edge enhancement: T1,T2 Canny thresholds (-1..10000), DILATE passes (0..100), "
                  "COLOUR gray of the lines (0..255, 0 black), FLAGS (1 on, 2 automatic "
                  "thresholds, 4 darken the picture instead of replacing it, 8 L2 gradient)")
      ->delimiter(',')
      ->expected(5);
  cmd->add_option("INPUT", o->input, "picture file")->required();
  cmd->add_option("OUTPUT", o->output, "BMP file to write")->required();
  // Runs after parsing; a ValidationError from CheckNumbers stops the command before any file is
  // touched.
  cmd->callback([&action, o] {
    CheckNumbers(*o);
    // The work is deferred: action only records RunConvert for the caller to run later.
    action = [o] { return RunConvert(*o); };
  });
}

}  // namespace zevctl
