/*
 * Runs the program's life cycle and message loops over a backend. RunProgram calls InitInstance,
 * then Run, then ExitInstance. Run and PumpWaitingMessages pass each message through
 * ProcessMessage, which offers it to the target window and then each ancestor before dispatching
 * it. Strings and icons come from the current resource module, which starts as the program's own
 * module.
 */
#include "zev/ui/application.h"

#include "zev/ui/window.h"

namespace zev::ui {

Application::Application(Backend& backend)
    : backend_(backend), resource_module_(backend.ProgramModule()) {}

int Application::RunProgram() {
  // When InitInstance fails, Run is skipped and ExitInstance still gives the result.
  if (!InitInstance()) return ExitInstance();
  exit_code_ = Run();
  return ExitInstance();
}

int Application::Run() {
  Msg msg;
  while (backend_.GetMessage(msg)) ProcessMessage(backend_, msg);
  // If GetMessage stopped on a quit message, its wparam is the exit code (a quit posted with 3
  // gives 3); any other stop gives 0.
  return msg.message == wm::Quit ? static_cast<int>(msg.wparam) : 0;
}

void Application::PumpWaitingMessages() {
  Msg msg;
  while (backend_.PeekMessage(msg, false)) {
    if (msg.message == wm::Quit) return;  // left for the loop that owns it
    // The peek that removes the message; if the queue changed in between and it finds nothing,
    // pumping stops.
    if (!backend_.PeekMessage(msg, true)) return;
    ProcessMessage(backend_, msg);
  }
}

std::optional<std::u16string> Application::LoadString(uint32_t id, size_t capacity) {
  return backend_.LoadString(resource_module_, id, capacity);
}

Hicon Application::LoadIcon(uint16_t id) { return backend_.LoadIcon(resource_module_, id); }

int Application::MessageBox(Hwnd owner, std::u16string_view text, uint32_t type,
                            std::u16string_view caption) {
  return backend_.MessageBox(owner, text, caption.empty() ? std::u16string_view(title) : caption,
                             type);
}

void ProcessMessage(Backend& backend, Msg& msg) {
  // The target first, then its parents: a dialog sees the keys meant for its controls.
  for (Hwnd h = msg.hwnd; h != 0; h = backend.GetParent(h)) {
    // The first handler that reports the message as translated ends the walk, so it is never
    // dispatched.
    if (MessageHandler* handler = backend.GetHandler(h); handler && handler->PreTranslateMessage(msg))
      return;
  }
  backend.DispatchMessage(msg);
}

}  // namespace zev::ui
