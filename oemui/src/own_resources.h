// The plug-in's own resources (strings, the two pages' templates, the illustrations) as a
// compiled image, for the library off Windows and for the tests: Windows builds link the
// same script into the DLL, where the system reads it.
#pragma once
#include "zev/resources/res_image.h"

namespace zev::oemui {

// Off Windows also the module instance the pages are added with (see ModuleImage).
const resources::ModuleImage& OwnResources();

}  // namespace zev::oemui
