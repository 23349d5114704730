// Headless pages: the dialog handle a POSIX host passes is its page window itself.
#include "pages.h"

namespace zev::oemui {

PageWindow& PageWindowFor(HWND hwnd) { return *reinterpret_cast<PageWindow*>(hwnd); }

}  // namespace zev::oemui
