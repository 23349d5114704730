// The window system under the framework: one call per Windows call that our programs make.
// The win32 backend maps each call 1:1; the headless backend gives the same calls the same
// meaning over windows held in memory, built from the same compiled templates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zev/ui/types.h"

namespace zev::ui {

// Whoever answers a window's messages: our windows and dialogs, or a dialog procedure of
// page code. `handled` starts true; a handler clears it to leave the message to the
// system's default handling.
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual intptr_t HandleMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam,
                                 bool& handled) = 0;
  // Asked before a queued message aimed at this window (or a child of it) is dispatched;
  // true when the message has been dealt with (dialog keys, for instance).
  virtual bool PreTranslateMessage(Msg&) { return false; }
};

// Shell_NotifyIconW.
enum class NotifyOp { Add = 0, Modify = 1, Delete = 2 };
namespace nif {
inline constexpr uint32_t Message = 0x01;
inline constexpr uint32_t Icon = 0x02;
inline constexpr uint32_t Tip = 0x04;
inline constexpr uint32_t Info = 0x10;
}  // namespace nif
struct NotifyIconData {
  Hwnd hwnd = 0;
  uint32_t id = 0;
  uint32_t flags = 0;
  uint32_t callback_message = 0;
  Hicon icon = 0;
  std::u16string tip;         // at most kTipChars - 1 characters are shown
  std::u16string info;        // balloon text
  std::u16string info_title;  // balloon title
  uint32_t info_flags = 0;
  static constexpr size_t kTipChars = 128;
  static constexpr size_t kInfoChars = 256;
  static constexpr size_t kInfoTitleChars = 64;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // ---- windows ----
  // An invisible or visible top-level window of the framework's own class.
  virtual Hwnd CreateWindowEx(uint32_t ex_style, std::u16string_view title, uint32_t style,
                              Hwnd parent, MessageHandler* handler) = 0;
  // A modeless dialog from a template of `module`; WM_INITDIALOG goes to `handler`.
  virtual Hwnd CreateDialogParam(Hmodule module, uint16_t template_id, Hwnd parent,
                                 MessageHandler* handler) = 0;
  virtual bool DestroyWindow(Hwnd hwnd) = 0;
  virtual bool IsWindow(Hwnd hwnd) = 0;
  virtual bool ShowWindow(Hwnd hwnd, int cmd) = 0;
  virtual bool IsWindowVisible(Hwnd hwnd) = 0;
  virtual bool EnableWindow(Hwnd hwnd, bool enable) = 0;
  virtual bool IsWindowEnabled(Hwnd hwnd) = 0;
  virtual bool SetWindowText(Hwnd hwnd, std::u16string_view text) = 0;
  virtual std::u16string GetWindowText(Hwnd hwnd) = 0;
  virtual Hwnd GetDlgItem(Hwnd dialog, int id) = 0;
  virtual int GetDlgCtrlID(Hwnd hwnd) = 0;
  virtual Hwnd GetParent(Hwnd hwnd) = 0;
  virtual Hwnd SetFocus(Hwnd hwnd) = 0;  // the window that had the focus
  virtual Hwnd GetFocus() = 0;
  virtual bool SetForegroundWindow(Hwnd hwnd) = 0;
  virtual bool InvalidateRect(Hwnd hwnd, bool erase) = 0;
  virtual bool PostMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
  virtual intptr_t SendMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
  virtual bool SetTimer(Hwnd hwnd, uintptr_t id, uint32_t elapse_ms) = 0;
  virtual bool KillTimer(Hwnd hwnd, uintptr_t id) = 0;
  // The handler of one of our windows or dialogs; null for controls and foreign windows.
  virtual MessageHandler* GetHandler(Hwnd hwnd) = 0;

  // ---- painting ----
  virtual bool IsIconic(Hwnd hwnd) = 0;
  // The client area's width and height.
  virtual Point GetClientSize(Hwnd hwnd) = 0;
  // The system's icon size (SM_CXICON, SM_CYICON).
  virtual Point GetIconSize() = 0;
  // A paint of the window's invalid part: BeginPaint, then drawing, then EndPaint.
  virtual Hdc BeginPaint(Hwnd hwnd) = 0;
  virtual void EndPaint(Hwnd hwnd, Hdc dc) = 0;
  virtual bool DrawIcon(Hdc dc, int x, int y, Hicon icon) = 0;

  // ---- message loop ----
  // Waits for the next message; false for WM_QUIT (or, headless, when nothing can happen
  // any more: `msg.message` is then 0).
  virtual bool GetMessage(Msg& msg) = 0;
  virtual bool PeekMessage(Msg& msg, bool remove) = 0;
  virtual void DispatchMessage(const Msg& msg) = 0;
  // The dialog keyboard interface (Tab, Enter, Escape, mnemonics) for one dialog.
  virtual bool IsDialogMessage(Hwnd dialog, Msg& msg) = 0;
  virtual void PostQuitMessage(int exit_code) = 0;
  // A modal loop for `dialog` starts or ends, `ended` telling whether the dialog ended
  // itself (the headless backend runs a test's script for the dialog while it waits for the
  // person, and notes a dialog that nobody ended).
  virtual void BeginModal(Hwnd dialog) = 0;
  virtual void EndModal(Hwnd dialog, bool ended) = 0;

  // ---- resources ----
  virtual Hmodule ProgramModule() = 0;
  // A resource library by full path; 0 when it cannot be loaded. Never unloaded.
  virtual Hmodule LoadLibrary(std::u16string_view path) = 0;
  virtual std::optional<std::u16string> LoadString(Hmodule module, uint32_t id,
                                                   size_t capacity) = 0;
  virtual Hicon LoadIcon(Hmodule module, uint16_t id) = 0;
  virtual Hmenu LoadMenu(Hmodule module, uint16_t id) = 0;
  virtual Hmenu GetSubMenu(Hmenu menu, int position) = 0;
  virtual bool DestroyMenu(Hmenu menu) = 0;
  // Without tpm::ReturnCmd the chosen command is posted to `owner` as WM_COMMAND and the
  // result says whether the call worked; with it, the chosen id (0: none) is returned.
  virtual intptr_t TrackPopupMenu(Hmenu menu, uint32_t flags, int x, int y, Hwnd owner) = 0;

  // ---- shell and system ----
  virtual int MessageBox(Hwnd owner, std::u16string_view text, std::u16string_view caption,
                         uint32_t type) = 0;
  virtual bool ShellNotifyIcon(NotifyOp op, const NotifyIconData& data) = 0;
  virtual Point GetCursorPos() = 0;
  virtual uint32_t GetDoubleClickTime() = 0;
  // Shows (true) or ends (false) the wait cursor; calls nest.
  virtual void WaitCursor(bool on) = 0;
  virtual bool InitCommonControls(uint32_t classes) = 0;
  // Blocks the thread; the headless clock moves on without dispatching anything.
  virtual void Sleep(uint32_t ms) = 0;
  // Whether the key was down when the message being handled was sent (GetKeyState): how a
  // handler tells Shift+Tab from other ways of leaving a control.
  virtual bool IsKeyDown(uint16_t) { return false; }
};

}  // namespace zev::ui
