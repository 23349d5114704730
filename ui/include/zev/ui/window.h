// A window of ours: messages arrive at virtual handlers; everything else is one call away.
#pragma once
#include <cstdint>
#include <string_view>

#include "zev/ui/application.h"
#include "zev/ui/backend.h"

namespace zev::ui {

class Window : public MessageHandler {
 public:
  explicit Window(Application& app) : app_(app) {}
  // A window still alive when its object goes is destroyed first.
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A top-level window of the framework's class with no size. WM_CREATE reaches OnCreate
  // before this returns; false when it fails.
  bool CreateEx(uint32_t ex_style, std::u16string_view title, uint32_t style, Hwnd parent = 0);
  bool DestroyWindow();

  Hwnd hwnd() const { return hwnd_; }
  bool exists() const { return hwnd_ != 0; }
  Application& app() const { return app_; }
  Backend& backend() const { return app_.backend(); }

  bool PostMessage(uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0);
  intptr_t SendMessage(uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0);
  bool SetTimer(uintptr_t id, uint32_t elapse_ms);
  bool KillTimer(uintptr_t id);
  bool ShowWindow(int cmd);
  bool IsVisible() const;
  bool SetForegroundWindow();

  intptr_t HandleMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam,
                         bool& handled) final;

 protected:
  // Every message first comes here; the default sends the common ones to the handlers
  // below and leaves the rest to the system (handled = false).
  virtual intptr_t WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam, bool& handled);
  // -1 makes creation fail.
  virtual int OnCreate() { return 0; }
  virtual void OnDestroy() {}
  virtual void OnTimer(uintptr_t /*id*/) {}
  // true when the command was handled.
  virtual bool OnCommand(uint16_t /*id*/, uint16_t /*code*/, Hwnd /*control*/) { return false; }
  virtual void OnClose() { DestroyWindow(); }
  // The window is gone (its handle is already 0); the object may be deleted here.
  virtual void PostNcDestroy() {}

  // For handlers that know their window before the first message returns.
  void Attach(Hwnd hwnd) { hwnd_ = hwnd; }

 private:
  Application& app_;
  Hwnd hwnd_ = 0;
  bool dying_ = false;  // the object is being destroyed: no more virtual handlers
};

}  // namespace zev::ui
