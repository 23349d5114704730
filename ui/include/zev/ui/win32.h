// The win32 backend: real windows, the real message loop, the real notification area.
#pragma once
#include "zev/ui/backend.h"
#include "zev/ui/dialog.h"

namespace zev::ui {

// The process's one win32 backend (Windows builds only).
Backend& Win32Backend();

// For page code whose dialog another program creates: the body of a real dialog procedure.
//   INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
//     return zev::ui::RunDialogProc(MyPage, reinterpret_cast<zev::ui::Hwnd>(h), m, w, l);
//   }
// The answer reaches the dialog manager the way a dialog procedure must give it.
intptr_t RunDialogProc(const DialogProc& proc, Hwnd hwnd, uint32_t msg, uintptr_t wparam,
                       intptr_t lparam);

}  // namespace zev::ui
