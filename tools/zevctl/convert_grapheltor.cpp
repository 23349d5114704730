// zevctl convert: a picture to the 8-bit gray BMP that goes to the printing side, through
// Grapheltor's C interface with a numbered settings file.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "grapheltor.h"
#include "zevctl.h"

namespace zevctl::image {

std::string StatusName(int status) {
  const char* name = GrapheltorStatusName(status);
  return name ? name : "unknown status=" + std::to_string(status);
}

std::wstring WidePath(const std::string& utf8) {
  std::wstring out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    int len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + len > utf8.size()) len = 1;
    char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += static_cast<wchar_t>(cp);
    i += len;
  }
  return out;
}

bool WriteBitmap(const void* bitmap, const std::string& path, std::string& error) {
  const auto* p = static_cast<const std::uint8_t*>(bitmap);
  const std::uint32_t size = std::uint32_t{p[2]} | std::uint32_t{p[3]} << 8 |
                             std::uint32_t{p[4]} << 16 | std::uint32_t{p[5]} << 24;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(p), size);
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

std::string Dimensions(const void* bitmap) {
  const auto* p = static_cast<const std::uint8_t*>(bitmap);
  auto get = [&](int off) {
    return std::uint32_t{p[off]} | std::uint32_t{p[off + 1]} << 8 | std::uint32_t{p[off + 2]} << 16 |
           std::uint32_t{p[off + 3]} << 24;
  };
  return std::to_string(get(18)) + " x " + std::to_string(get(22));
}

}  // namespace zevctl::image

namespace {

struct ConvertOptions {
  int settings = 0;
  bool exeDir = false;
  bool raw = false;
  bool a4 = false;
  std::string input, output;
  std::vector<double> adjust;
  std::vector<double> edge;
};

// Closes the converter on every way out.
struct Handle {
  void* h = nullptr;
  ~Handle() { CloseConverter(&h); }
};

int RunConvert(const ConvertOptions& o) {
  using zevctl::image::StatusName;
  Handle conv;
  int st = OpenConverter(&conv.h, o.settings, o.exeDir ? GRAPHELTOR_OPEN_EXE_FOLDER : 0);
  if (st != GRAPHELTOR_STATUS_SUCCESS)
    return zevctl::Fail("settings Grapheltor" + std::to_string(o.settings) + ".xml: " + StatusName(st));
  if (o.adjust.size() == 5) {
    st = SetAdjustmentParameter(conv.h, o.adjust[0], o.adjust[1], o.adjust[2], o.adjust[3], o.adjust[4]);
    if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail("--adjust: " + StatusName(st));
  }
  if (o.edge.size() == 5) {
    st = SetEdgeDetectionParamerter(conv.h, o.edge[0], o.edge[1], static_cast<int>(o.edge[2]),
                                    static_cast<int>(o.edge[3]), static_cast<int>(o.edge[4]));
    if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail("--edge: " + StatusName(st));
  }
  st = o.a4 ? ReadImageA4FixSize(conv.h, zevctl::image::WidePath(o.input).c_str())
            : ReadImageFileA(conv.h, o.input.c_str());
  if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail(o.input + ": " + StatusName(st));
  void* bitmap = nullptr;
  st = GetGrayScaleBitmap(conv.h, &bitmap, o.raw ? GRAPHELTOR_BITMAP_RAW : 0);
  if (st != GRAPHELTOR_STATUS_SUCCESS) return zevctl::Fail("conversion: " + StatusName(st));
  std::string error;
  const bool written = zevctl::image::WriteBitmap(bitmap, o.output, error);
  const std::string dims = zevctl::image::Dimensions(bitmap);
  if (o.raw) ReleaseGrayScaleBitmap(bitmap);
  if (!written) return zevctl::Fail(error);
  std::printf("%s: %s pixels, 8-bit gray\n", o.output.c_str(), dims.c_str());
  return zevctl::kExitOk;
}

void RegisterConvert(CLI::App& app, zevctl::Action& action) {
  auto o = std::make_shared<ConvertOptions>();
  CLI::App* cmd = app.add_subcommand(
      "convert", "Convert a picture into an 8-bit gray BMP with a numbered Grapheltor settings file");
  cmd->add_option("--settings", o->settings, "settings number N of GrapheltorN.xml (1..9999)")->required();
  cmd->add_flag("--exe-dir", o->exeDir,
                "read the settings file beside this program instead of the system folder");
  cmd->add_flag("--raw", o->raw, "no gray correction (tone table only when the settings ask for it)");
  cmd->add_flag("--a4", o->a4, "bring the picture to A4 at 300 dpi first");
  cmd->add_option("--adjust", o->adjust, "position and size corrections in mm: OX,OY,X,YL,YR")
      ->delimiter(',')
      ->expected(5);
  cmd->add_option("--edge", o->edge, "edge enhancement: T1,T2,DILATE,COLOUR,FLAGS")
      ->delimiter(',')
      ->expected(5);
  cmd->add_option("INPUT", o->input, "picture file")->required();
  cmd->add_option("OUTPUT", o->output, "BMP file to write")->required();
  cmd->callback([&action, o] { action = [o] { return RunConvert(*o); }; });
}

zevctl::Registrar reg(&RegisterConvert);

}  // namespace
