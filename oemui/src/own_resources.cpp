/*
 * Wraps the linked-in module bytes and their size in one ModuleImage, built on the first call and
 * shared by every later call.
 */
#include "own_resources.h"

namespace zev::resources::embedded {
extern const uint8_t zev80ui_module[];
extern const size_t zev80ui_module_size;
}  // namespace zev::resources::embedded

namespace zev::oemui {

const resources::ModuleImage& OwnResources() {
  static const resources::ModuleImage image{resources::embedded::zev80ui_module,
                                            resources::embedded::zev80ui_module_size};
  return image;
}

}  // namespace zev::oemui
