#include "boundary.h"

#include <string>
#include <string_view>

#include "module.h"

namespace zev::oemui {

void ReportException(Zev80uiModule* m, const std::source_location& where) noexcept {
  if (!m) return;
  try {
    std::string_view file = where.file_name();
    if (const size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos)
      file.remove_prefix(slash + 1);
    m->diag().ReportDiagException(std::u16string(file.begin(), file.end()),
                                  static_cast<int>(where.line()));
  } catch (...) {
    // Not even the report could be made (no memory left): the failure answer still goes out.
  }
}

}  // namespace zev::oemui
