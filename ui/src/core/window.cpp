/*
 * Binds a Window object to one backend window handle. CreateEx registers the object as the
 * handler. HandleMessage takes the handle from the first message, forwards messages to WindowProc
 * and, on NcDestroy, clears the handle, posts quit for the main window and calls PostNcDestroy.
 * Every wrapper checks hwnd_ first, so a window that is gone gives false or 0. The destructor sets
 * dying_ before destroying, so messages sent during destruction go to the system and never reach
 * overrides of a half-destroyed object.
 */
#include "zev/ui/window.h"

namespace zev::ui {

Window::~Window() {
  // The handler is going: the window must not call into it any more.
  dying_ = true;
  if (hwnd_ != 0) {
    // The handle is cleared before DestroyWindow, so calls made during destruction see no window.
    // Because dying_ skips the NcDestroy branch, the main-window link is dropped here and no quit
    // is posted.
    const Hwnd h = hwnd_;
    hwnd_ = 0;
    if (app_.main_window() == this) app_.set_main_window(nullptr);
    backend().DestroyWindow(h);
  }
}

bool Window::CreateEx(uint32_t ex_style, std::u16string_view title, uint32_t style, Hwnd parent) {
  if (hwnd_ != 0) return false;
  return backend().CreateWindowEx(ex_style, title, style, parent, this) != 0;
}

// Fails with no window; otherwise the backend's result.
bool Window::DestroyWindow() { return hwnd_ != 0 && backend().DestroyWindow(hwnd_); }

bool Window::PostMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  return hwnd_ != 0 && backend().PostMessage(hwnd_, msg, wparam, lparam);
}

intptr_t Window::SendMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  return hwnd_ != 0 ? backend().SendMessage(hwnd_, msg, wparam, lparam) : 0;
}

bool Window::SetTimer(uintptr_t id, uint32_t elapse_ms) {
  return hwnd_ != 0 && backend().SetTimer(hwnd_, id, elapse_ms);
}

bool Window::KillTimer(uintptr_t id) { return hwnd_ != 0 && backend().KillTimer(hwnd_, id); }

bool Window::ShowWindow(int cmd) { return hwnd_ != 0 && backend().ShowWindow(hwnd_, cmd); }

bool Window::IsVisible() const { return hwnd_ != 0 && backend().IsWindowVisible(hwnd_); }

bool Window::SetForegroundWindow() { return hwnd_ != 0 && backend().SetForegroundWindow(hwnd_); }

intptr_t Window::HandleMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam,
                               bool& handled) {
  if (dying_) {
    handled = false;
    return 0;
  }
  // The handle is taken from the first message, such as one sent during CreateEx, so OnCreate can
  // already use hwnd().
  if (hwnd_ == 0 && msg != wm::NcDestroy) hwnd_ = hwnd;
  if (msg == wm::NcDestroy) {
    // The last message: the handle goes, the main window's end ends the loop.
    handled = false;
    // Cleared before PostNcDestroy, so an object deleted there holds no stale handle; handled =
    // false lets the system's own final clean-up run.
    hwnd_ = 0;
    if (app_.main_window() == this) {
      app_.set_main_window(nullptr);
      backend().PostQuitMessage(0);
    }
    PostNcDestroy();
    return 0;
  }
  return WindowProc(msg, wparam, lparam, handled);
}

intptr_t Window::WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam, bool& handled) {
  switch (msg) {
    case wm::Create:
      return OnCreate();
    case wm::Destroy:
      OnDestroy();
      handled = false;  // the system's own clean-up runs too
      return 0;
    case wm::Timer:
      OnTimer(wparam);
      return 0;
    case wm::Command:
      // handled follows OnCommand's answer, so declined commands reach the system.
      handled = OnCommand(LoWord(wparam), HiWord(wparam), static_cast<Hwnd>(lparam));
      return 0;
    case wm::Close:
      // The default OnClose destroys the window; overrides can keep it, for example by hiding it.
      OnClose();
      return 0;
    default:
      handled = false;
      return 0;
  }
}

}  // namespace zev::ui
