// The headless backend: windows, dialogs, menus and the notification area held in memory,
// dialogs built from the very templates Windows would show, a clock that only moves when a
// test moves it, and a person whom the test plays: clicks, selections, typing, keys, tray
// clicks and the answers to message boxes, menus and modal dialogs. What that person would
// have seen is recorded (message boxes, balloons, menus, dialogs shown) or can be asked for
// (texts, enabled and visible bits, focus, default button, z-order).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zev/resources/res_image.h"
#include "zev/ui/backend.h"
#include "zev/ui/dialog.h"

namespace zev::ui {

struct ShownMessageBox {
  Hwnd owner = 0;
  std::u16string caption;
  std::u16string text;
  uint32_t icon = 0;     // mb::IconError, ...
  uint32_t buttons = 0;  // mb::Ok, ...
  int answer = 0;
};

struct ShownBalloon {
  Hwnd owner = 0;
  uint32_t icon_id = 0;
  std::u16string title;
  std::u16string text;
  uint32_t info_flags = 0;
};

struct ShownMenuItem {
  uint32_t id = 0;
  std::u16string text;
  bool separator = false;
  bool grayed = false;
  bool checked = false;
  std::vector<ShownMenuItem> children;  // of a popup item
};

struct ShownMenu {
  Hwnd owner = 0;
  Point at;
  uint32_t flags = 0;
  std::vector<ShownMenuItem> items;
  uint32_t chosen = 0;  // 0: dismissed
};

struct ShownDialog {
  Hwnd hwnd = 0;
  uint16_t template_id = 0;
  std::u16string caption;
  bool modal = false;
};

// An icon drawn into a window's paint, and whether its background was erased first.
struct DrawnIcon {
  Hwnd hwnd = 0;
  int x = 0, y = 0;
  Hicon icon = 0;
  bool erased_first = false;
};

struct TrayIcon {
  Hwnd owner = 0;
  uint32_t id = 0;
  uint32_t callback_message = 0;
  Hicon icon = 0;
  std::u16string tip;
};

class HeadlessBackend final : public Backend {
 public:
  // `program` holds the program's own resources (ProgramModule).
  explicit HeadlessBackend(std::shared_ptr<const resources::ResImage> program);
  ~HeadlessBackend() override;

  // ---- set-up ----
  // Where LoadLibrary finds resource libraries: a path to a module, or null. The default
  // opens resource-only shared objects through the platform.
  std::function<std::shared_ptr<const resources::ResImage>(std::u16string_view path)> library_loader;
  // Every path LoadLibrary was asked for, in order.
  std::vector<std::u16string> library_requests;
  // A module added directly (as if loaded); returns its handle.
  Hmodule AddModule(std::shared_ptr<const resources::ResImage> module);
  const resources::ResImage* Module(Hmodule module) const;

  uint32_t double_click_ms = 500;
  Point cursor{600, 740};

  // ---- time ----
  uint64_t now_ms() const { return now_; }
  // Moves the clock on, firing every timer that falls due (in time order) and dispatching
  // what follows from it.
  void Advance(uint32_t ms);
  // Dispatches every queued message, and what those messages queue in turn.
  void RunUntilIdle();
  std::optional<int> quit_code() const { return quit_code_; }

  // ---- the person ----
  // Each returns false (and does nothing) when a person could not do it: the control is
  // missing, hidden or disabled, or its dialog is disabled.
  bool Click(Hwnd dialog, int id);
  bool Type(Hwnd dialog, int id, std::u16string_view text);
  bool SelectItem(Hwnd dialog, int id, int index);  // a list or combo box row
  bool DoubleClickItem(Hwnd dialog, int id, int index);
  bool FocusControl(Hwnd dialog, int id);  // clicks into a control
  // A key pressed on the window that has the focus; with `shift` while Shift is held
  // (Shift+Tab goes back through the tab stops).
  void PressKey(uint16_t vk, bool shift = false);
  // Mouse messages on a tray icon, as the shell reports them to its owner.
  void TrayMouse(uint32_t icon_id, uint32_t mouse_message);
  void TrayClick(uint32_t icon_id);        // button down, up
  void TrayDoubleClick(uint32_t icon_id);  // down, up, double click, up
  void TrayRightClick(uint32_t icon_id);   // right button down, up

  // Answers, taken in order; when none is queued a message box is answered with its first
  // button and a menu is dismissed.
  std::deque<int> message_box_answers;
  std::deque<uint32_t> menu_choices;
  // What the person does while a modal dialog of `template_id` waits (run once per
  // showing). Without a script the person closes the dialog (command 2).
  void OnModal(uint16_t template_id, std::function<void(Hwnd dialog)> script);

  // ---- what the person saw ----
  std::vector<ShownMessageBox> message_boxes;
  std::vector<ShownBalloon> balloons;
  // Every Shell_NotifyIconW call, with the record as the program sent it (before the shell
  // cuts the texts to their fields).
  std::vector<std::pair<NotifyOp, NotifyIconData>> notify_icon_calls;
  std::vector<ShownMenu> menus;
  std::vector<ShownDialog> dialogs;  // every dialog created, in order
  // Every repaint asked for (InvalidateRect): the window and whether it is erased first.
  std::vector<std::pair<Hwnd, bool>> repaints;
  // Every icon drawn in a paint.
  std::vector<DrawnIcon> drawn_icons;
  // The system's icon size, and a window's client size (a dialog starts with its template's
  // size in dialog units, which stand for pixels here).
  Point icon_size{32, 32};
  void ResizeClient(Hwnd hwnd, Point size);
  // Things a real system would have refused or a person could not have done.
  std::vector<std::string> complaints;

  std::vector<TrayIcon> tray_icons() const { return tray_; }
  // Top-level windows, the topmost first; only visible ones with `visible_only`.
  std::vector<Hwnd> ZOrder(bool visible_only = true) const;
  Hwnd foreground() const { return foreground_; }
  // The live dialogs made from a template.
  std::vector<Hwnd> FindDialogs(uint16_t template_id) const;
  std::optional<uint16_t> TemplateOf(Hwnd dialog) const;
  // The resource number an icon handle was loaded from.
  std::optional<uint16_t> IconId(Hicon icon) const;
  bool wait_cursor() const { return wait_depth_ > 0; }
  int wait_cursor_count() const { return wait_count_; }
  std::vector<Hwnd> Children(Hwnd dialog) const;
  std::u16string ClassOf(Hwnd hwnd) const;
  uint32_t StyleOf(Hwnd hwnd) const;
  // The rows of a list or combo box.
  std::vector<std::u16string> Items(Hwnd dialog, int id) const;
  // The dialog and its controls as text, one line each: for failure messages.
  std::string Describe(Hwnd dialog) const;
  uint32_t init_common_controls = 0;

  // A page whose dialog procedure is `proc`, created from a template as a property sheet
  // would; the handler lives until the backend goes.
  Hwnd CreatePage(Hmodule module, uint16_t template_id, DialogProc proc, Hwnd parent = 0);
  // Makes this backend the process's window system until it goes: page code reaches it
  // through RunDialogProc, from any module of the process (a program whose pages a plug-in
  // library's DLGPROCs run must export the lookup; linking zev_ui_headless does that).
  void ServeProcess();

  // ---- Backend ----
  Hwnd CreateWindowEx(uint32_t ex_style, std::u16string_view title, uint32_t style, Hwnd parent,
                      MessageHandler* handler) override;
  Hwnd CreateDialogParam(Hmodule module, uint16_t template_id, Hwnd parent,
                         MessageHandler* handler) override;
  bool DestroyWindow(Hwnd hwnd) override;
  bool IsWindow(Hwnd hwnd) override { return Find(hwnd) != nullptr; }
  bool ShowWindow(Hwnd hwnd, int cmd) override;
  bool IsWindowVisible(Hwnd hwnd) override;
  bool EnableWindow(Hwnd hwnd, bool enable) override;
  bool IsWindowEnabled(Hwnd hwnd) override;
  bool SetWindowText(Hwnd hwnd, std::u16string_view text) override;
  std::u16string GetWindowText(Hwnd hwnd) override;
  Hwnd GetDlgItem(Hwnd dialog, int id) override;
  int GetDlgCtrlID(Hwnd hwnd) override;
  Hwnd GetParent(Hwnd hwnd) override;
  Hwnd SetFocus(Hwnd hwnd) override;
  Hwnd GetFocus() override { return focus_; }
  bool IsKeyDown(uint16_t vk) override { return vk == key_down_ || (vk == vk::Shift && shift_down_); }
  bool SetForegroundWindow(Hwnd hwnd) override;
  bool IsIconic(Hwnd hwnd) override;
  Point GetClientSize(Hwnd hwnd) override;
  Point GetIconSize() override { return icon_size; }
  Hdc BeginPaint(Hwnd hwnd) override;
  void EndPaint(Hwnd hwnd, Hdc dc) override;
  bool DrawIcon(Hdc dc, int x, int y, Hicon icon) override;
  bool InvalidateRect(Hwnd hwnd, bool erase) override;
  bool PostMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
  intptr_t SendMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
  bool SetTimer(Hwnd hwnd, uintptr_t id, uint32_t elapse_ms) override;
  bool KillTimer(Hwnd hwnd, uintptr_t id) override;
  MessageHandler* GetHandler(Hwnd hwnd) override;
  bool GetMessage(Msg& msg) override;
  bool PeekMessage(Msg& msg, bool remove) override;
  void DispatchMessage(const Msg& msg) override;
  bool IsDialogMessage(Hwnd dialog, Msg& msg) override;
  void PostQuitMessage(int exit_code) override {
    quit_code_ = exit_code;
    quit_pending_ = true;
  }
  void BeginModal(Hwnd dialog) override;
  void EndModal(Hwnd dialog, bool ended) override;
  Hmodule ProgramModule() override { return 1; }
  Hmodule LoadLibrary(std::u16string_view path) override;
  std::optional<std::u16string> LoadString(Hmodule module, uint32_t id, size_t capacity) override;
  Hicon LoadIcon(Hmodule module, uint16_t id) override;
  Hmenu LoadMenu(Hmodule module, uint16_t id) override;
  Hmenu GetSubMenu(Hmenu menu, int position) override;
  bool DestroyMenu(Hmenu menu) override;
  intptr_t TrackPopupMenu(Hmenu menu, uint32_t flags, int x, int y, Hwnd owner) override;
  int MessageBox(Hwnd owner, std::u16string_view text, std::u16string_view caption,
                 uint32_t type) override;
  bool ShellNotifyIcon(NotifyOp op, const NotifyIconData& data) override;
  Point GetCursorPos() override { return cursor; }
  uint32_t GetDoubleClickTime() override { return double_click_ms; }
  void WaitCursor(bool on) override;
  bool InitCommonControls(uint32_t classes) override {
    init_common_controls |= classes;
    return true;
  }
  void Sleep(uint32_t ms) override;

  struct Node;

 private:
  struct MenuObject {
    std::vector<resources::MenuItem> items;
    std::vector<Hmenu> popups;  // handles of the popup items, made on demand
    Hmenu owner = 0;            // the menu a popup belongs to
  };
  struct Timer {
    Hwnd hwnd;
    uintptr_t id;
    uint32_t period;
    uint64_t due;
  };

  Node* Find(Hwnd hwnd) const;
  Node* DialogOf(Hwnd hwnd) const;
  bool CanBeUsed(Hwnd dialog, int id, Node** control);
  intptr_t Call(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam, bool& handled);
  intptr_t ControlMessage(Node& n, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  intptr_t DefaultDialogMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  void Notify(Hwnd control, uint16_t code);
  void FocusNotification(Hwnd control, bool gained);
  void SetDefault(Node& dialog, int id);
  void RaiseTop(Hwnd hwnd);
  void QueueDueTimers(uint64_t until);
  void PostTimer(const Timer& t);
  Hwnd NextTabStop(Hwnd dialog, Hwnd from, bool forward);
  void CollectSubtree(Hwnd hwnd, std::vector<Hwnd>& out) const;
  void DestroyMenuTree(Hmenu menu);
  Hwnd NewHandle() { return next_handle_ += 4; }

  std::vector<std::shared_ptr<const resources::ResImage>> modules_;
  std::map<Hwnd, std::unique_ptr<Node>> nodes_;
  std::vector<Hwnd> zorder_;  // top-level windows, topmost first
  Hwnd focus_ = 0;
  Hwnd foreground_ = 0;
  uint16_t key_down_ = 0;  // the key PressKey is pressing
  bool shift_down_ = false;
  std::deque<Msg> queue_;
  std::vector<Timer> timers_;
  uint64_t now_ = 0;
  std::optional<int> quit_code_;
  bool quit_pending_ = false;
  std::vector<Hwnd> modal_stack_;
  std::set<Hwnd> modal_served_;
  std::map<uint16_t, std::function<void(Hwnd)>> modal_scripts_;
  std::map<Hmenu, MenuObject> menus_;
  std::map<Hicon, std::pair<Hmodule, uint16_t>> icons_;
  std::vector<TrayIcon> tray_;
  struct Paint {
    Hwnd hwnd;
    bool erased;
  };
  std::map<Hdc, Paint> paints_;
  std::vector<std::unique_ptr<DialogProcHandler>> pages_;
  int wait_depth_ = 0;
  int wait_count_ = 0;
  Hwnd next_handle_ = 0x1000;
  uintptr_t next_object_ = 0x100;
};

}  // namespace zev::ui
