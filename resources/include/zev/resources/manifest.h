// What a program loads by number, and the check that a module carries all of it. The build
// runs the check over the program's own resources and every resource library of the
// program, so a library that lacks an id is a build error and never a surprise at run time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zev/resources/res_image.h"

namespace zev::resources {

struct RequiredResource {
  enum class Kind { String, Dialog, Menu, Icon, Bitmap } kind;
  uint16_t id;
  // A dialog's controls, a menu's command items, that the program uses by id.
  std::vector<int32_t> children = {};
};

// One line per missing or unreadable resource ("menu 131 has no item 57664"); empty when
// the module carries everything.
std::vector<std::string> CheckResources(const ResImage& image,
                                        const std::vector<RequiredResource>& required);

// Everything ZEVNotify loads by number.
std::vector<RequiredResource> NotifyRequiredResources();
// The contents of ZEVSetup_CN as its setup utility uses them.
std::vector<RequiredResource> SetupCnRequiredResources();
// Everything ZEVNavi loads by number.
std::vector<RequiredResource> NaviRequiredResources();

}  // namespace zev::resources
