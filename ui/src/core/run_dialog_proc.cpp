// Page code off Windows: the window system of the process is the headless backend that
// serves it. A plug-in library carries its own copy of this framework, so it finds that
// backend through a symbol the program exports (see headless.cpp), not a variable of its own.
#include "zev/ui/dialog.h"

extern "C" __attribute__((weak, visibility("default"))) zev::ui::Backend* zev_ui_process_window_system();

namespace zev::ui {

intptr_t RunDialogProc(const DialogProc& proc, Hwnd hwnd, uint32_t msg, uintptr_t wparam,
                       intptr_t lparam) {
  Backend* backend = zev_ui_process_window_system ? zev_ui_process_window_system() : nullptr;
  if (!backend) return 0;
  bool handled = true;
  const intptr_t r = proc(DialogRef(*backend, hwnd), msg, wparam, lparam, handled);
  if (!handled) return 0;
  return AnswersDirectly(msg) ? r : 1;
}

}  // namespace zev::ui
