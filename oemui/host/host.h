// zev80ui-host: plays the print subsystem's part for the plug-in, for tests and for people.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "oem_interfaces.h"

namespace zev80ui_host {

struct Options {
  std::string library;
  std::string host;              // --host: a network printer without a queue
  std::string profile_folder;    // --all-users-profile: where the settings files live
  int voice = -1, paper = -1, speed = -1;
  std::string origin_x;          // text typed into the X origin item
  int ticks = 1;                 // status timer ticks delivered to the status page
  bool clear_errors = false;     // press the clear button after the refresh
  bool show = false;             // show the property sheet (Windows)
  int show_seconds = 0;          // close a shown sheet after this long (0: when the user does)
  int start_page = 0;            // 0 status, 1 version
};

// A page the plug-in added through the sheet callback.
struct CollectedPage {
  PropSheetPageV4 psp;
};

// Runs the collected pages: on Windows in a real property sheet, elsewhere headless. Prints
// what each page shows; false when the pages could not be run.
bool RunPages(const std::vector<CollectedPage>& pages, const Options& options);

}  // namespace zev80ui_host
