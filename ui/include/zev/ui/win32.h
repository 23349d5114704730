// The win32 backend: real windows, the real message loop, the real notification area.
#pragma once
#include "zev/ui/backend.h"
#include "zev/ui/dialog.h"

namespace zev::ui {

// The process's one win32 backend (Windows builds only).
Backend& Win32Backend();

}  // namespace zev::ui
