// Build step: every resource a program loads must be in each of its modules.
//   rescheck notify|setup_cn|navi STAMP FILE.res...
// Prints one line per missing resource and fails; writes STAMP when all is there.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zev/resources/manifest.h"
#include "zev/resources/res_image.h"

int main(int argc, char** argv) {
  // Needs the program, the stamp path and at least one .res file; usage errors exit with 2,
  // missing resources with 1.
  if (argc < 4) {
    std::fprintf(stderr, "usage: rescheck notify|setup_cn|navi STAMP FILE.res...\n");
    return 2;
  }
  const std::string program = argv[1];
  std::vector<zev::resources::RequiredResource> required;
  if (program == "notify") required = zev::resources::NotifyRequiredResources();
  else if (program == "setup_cn") required = zev::resources::SetupCnRequiredResources();
  else if (program == "navi") required = zev::resources::NaviRequiredResources();
  else {
    std::fprintf(stderr, "rescheck: unknown program %s\n", argv[1]);
    return 2;
  }
  int problems = 0;
  // Files start at argv[3]; each is checked even after an earlier failure, so one run lists every
  // gap.
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const auto image = zev::resources::ResImage::FromBytes(std::move(bytes), &error);
    // Checked after the parse so that a file which could not be opened or read is reported as such
    // rather than by the parser's message; it only shows when image is empty.
    if (!in.good() && !in.eof()) error = "cannot be read";
    if (!image) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
      ++problems;
      continue;
    }
    for (const std::string& p : zev::resources::CheckResources(*image, required)) {
      std::fprintf(stderr, "%s: %s\n", argv[i], p.c_str());
      ++problems;
    }
  }
  if (problems) {
    std::fprintf(stderr, "rescheck: %d resource(s) that %s loads are missing\n", problems, argv[1]);
    return 1;
  }
  // The stamp is written only when every file passed, so its presence means the whole check
  // succeeded.
  std::ofstream(argv[2]) << "ok\n";
  return 0;
}
