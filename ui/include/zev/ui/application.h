// The application object: the backend, the module resources come from, the main window and
// the message loop. A program derives from it and overrides InitInstance and ExitInstance.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zev/ui/backend.h"

namespace zev::ui {

class Window;

class Application {
 public:
  explicit Application(Backend& backend);
  virtual ~Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Start-up; false ends the program before the loop runs.
  virtual bool InitInstance() { return true; }
  // End; returns the program's exit code.
  virtual int ExitInstance() { return exit_code_; }

  // InitInstance, the loop until the main window is gone, ExitInstance.
  int RunProgram();
  // The message loop; returns the exit code WM_QUIT carried.
  int Run();
  // Dispatches every message already waiting (a long handler lets the window breathe).
  void PumpWaitingMessages();

  Backend& backend() { return backend_; }

  // Every dialog, menu, string and icon comes from this module (the program's own until a
  // resource library replaces it).
  Hmodule resource_module() const { return resource_module_; }
  void set_resource_module(Hmodule module) { resource_module_ = module; }
  std::optional<std::u16string> LoadString(uint32_t id, size_t capacity = 260);
  Hicon LoadIcon(uint16_t id);
  // A message box whose text (and caption) are string resources; the caption defaults to
  // the program's title.
  int MessageBox(Hwnd owner, std::u16string_view text, uint32_t type,
                 std::u16string_view caption = {});

  // The window whose destruction ends the loop.
  Window* main_window() const { return main_window_; }
  void set_main_window(Window* w) { main_window_ = w; }
  std::u16string title;

 private:
  Backend& backend_;
  Hmodule resource_module_;
  Window* main_window_ = nullptr;
  int exit_code_ = 0;
};

// One message through the program: the pre-translation of the target window and its
// parents (dialog keys among them), then dispatch. Used by every loop, headless included.
void ProcessMessage(Backend& backend, Msg& msg);

}  // namespace zev::ui
