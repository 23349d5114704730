// The backend itself: its resource modules, its windows by handle, the call into a window's
// handler, and the process-wide lookup through which page code in a loaded library finds it.
#include "node.h"

#include "zev/platform/resource_library.h"

namespace zev::ui {

HeadlessBackend::HeadlessBackend(std::shared_ptr<const resources::ResImage> program) {
  modules_.push_back(std::move(program));
  library_loader = [](std::u16string_view path) -> std::shared_ptr<const resources::ResImage> {
    const auto bytes = platform::LoadResourceObject(path);
    if (!bytes) return nullptr;
    return resources::ResImage::FromStatic(*bytes);  // the object stays loaded for good
  };
}

namespace {
HeadlessBackend* g_process_window_system = nullptr;
}  // namespace

void HeadlessBackend::ServeProcess() { g_process_window_system = this; }

HeadlessBackend::~HeadlessBackend() {
  if (g_process_window_system == this) g_process_window_system = nullptr;
}

Hmodule HeadlessBackend::AddModule(std::shared_ptr<const resources::ResImage> module) {
  modules_.push_back(std::move(module));
  return modules_.size();
}

const resources::ResImage* HeadlessBackend::Module(Hmodule module) const {
  if (module == 0 || module > modules_.size()) return nullptr;
  return modules_[module - 1].get();
}

HeadlessBackend::Node* HeadlessBackend::Find(Hwnd hwnd) const {
  const auto it = nodes_.find(hwnd);
  return it == nodes_.end() ? nullptr : it->second.get();
}

HeadlessBackend::Node* HeadlessBackend::DialogOf(Hwnd hwnd) const {
  Node* n = Find(hwnd);
  while (n && n->kind == Node::Kind::Control) n = Find(n->parent);
  return n;
}

intptr_t HeadlessBackend::Call(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam,
                               bool& handled) {
  Node* n = Find(hwnd);
  if (!n || !n->handler) {
    handled = false;
    return 0;
  }
  handled = true;
  return n->handler->HandleMessage(hwnd, msg, wparam, lparam, handled);
}

MessageHandler* HeadlessBackend::GetHandler(Hwnd hwnd) {
  const Node* n = Find(hwnd);
  return n ? n->handler : nullptr;
}

}  // namespace zev::ui

#ifndef _WIN32
// The lookup of RunDialogProc (run_dialog_proc.cpp), exported by the program so that a
// library loaded into it reaches the same windows.
extern "C" __attribute__((visibility("default"))) zev::ui::Backend* zev_ui_process_window_system() {
  return zev::ui::g_process_window_system;
}
#endif
