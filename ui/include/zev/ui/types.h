// Handles, messages and the numeric constants of the window system that our programs use.
// The values are the Windows ones, so the win32 backend passes them through unchanged and
// the headless backend gives them the same meaning.
#pragma once
#include <cstdint>
#include <string>

// The window system's own header maps many of our names to its A/W functions by macro. The
// framework keeps the plain names: a file that needs that header includes it first, and the
// macros end here.
#ifdef _WIN32
#undef CreateWindowEx
#undef CreateDialogParam
#undef SetWindowText
#undef GetWindowText
#undef PostMessage
#undef SendMessage
#undef GetMessage
#undef PeekMessage
#undef DispatchMessage
#undef IsDialogMessage
#undef LoadLibrary
#undef LoadString
#undef LoadIcon
#undef LoadMenu
#undef MessageBox
#endif

namespace zev::ui {

using Hwnd = uintptr_t;     // a window (0: none)
using Hmenu = uintptr_t;    // a menu
using Hmodule = uintptr_t;  // a module whose resources are used
using Hicon = uintptr_t;    // an icon
using Hdc = uintptr_t;      // a device context being painted

struct Point {
  int32_t x = 0, y = 0;
};

// One queued message.
struct Msg {
  Hwnd hwnd = 0;
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

constexpr uint16_t LoWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr uintptr_t MakeWParam(uint16_t lo, uint16_t hi) {
  return static_cast<uintptr_t>(lo) | (static_cast<uintptr_t>(hi) << 16);
}

// Window messages.
namespace wm {
inline constexpr uint32_t Null = 0x0000;
inline constexpr uint32_t Create = 0x0001;
inline constexpr uint32_t Destroy = 0x0002;
inline constexpr uint32_t Activate = 0x0006;
inline constexpr uint32_t SetFocus = 0x0007;
inline constexpr uint32_t KillFocus = 0x0008;
inline constexpr uint32_t SetText = 0x000C;
inline constexpr uint32_t GetText = 0x000D;
inline constexpr uint32_t GetTextLength = 0x000E;
inline constexpr uint32_t Paint = 0x000F;
inline constexpr uint32_t Close = 0x0010;
inline constexpr uint32_t Quit = 0x0012;
inline constexpr uint32_t ShowWindow = 0x0018;
inline constexpr uint32_t Notify = 0x004E;
inline constexpr uint32_t NcCreate = 0x0081;
inline constexpr uint32_t NcDestroy = 0x0082;
inline constexpr uint32_t KeyDown = 0x0100;
inline constexpr uint32_t KeyUp = 0x0101;
inline constexpr uint32_t Char = 0x0102;
inline constexpr uint32_t InitDialog = 0x0110;
inline constexpr uint32_t Command = 0x0111;
inline constexpr uint32_t SysCommand = 0x0112;
inline constexpr uint32_t Timer = 0x0113;
inline constexpr uint32_t NextDlgCtl = 0x0028;
inline constexpr uint32_t VKeyToItem = 0x002E;
inline constexpr uint32_t CharToItem = 0x002F;
inline constexpr uint32_t QueryDragIcon = 0x0037;
inline constexpr uint32_t IconEraseBkgnd = 0x0027;
inline constexpr uint32_t SetIcon = 0x0080;
inline constexpr uint32_t CompareItem = 0x0039;
inline constexpr uint32_t CtlColorMsgBox = 0x0132;
inline constexpr uint32_t CtlColorStatic = 0x0138;
inline constexpr uint32_t MouseMove = 0x0200;
inline constexpr uint32_t LButtonDown = 0x0201;
inline constexpr uint32_t LButtonUp = 0x0202;
inline constexpr uint32_t LButtonDblClk = 0x0203;
inline constexpr uint32_t RButtonDown = 0x0204;
inline constexpr uint32_t RButtonUp = 0x0205;
inline constexpr uint32_t RButtonDblClk = 0x0206;
inline constexpr uint32_t User = 0x0400;
inline constexpr uint32_t App = 0x8000;
}  // namespace wm

// Virtual keys the dialog keyboard handling knows.
namespace vk {
inline constexpr uint16_t Tab = 0x09;
inline constexpr uint16_t Return = 0x0D;
inline constexpr uint16_t Shift = 0x10;
inline constexpr uint16_t Escape = 0x1B;
}  // namespace vk

// Command ids of the standard buttons and message-box answers.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Window styles.
namespace ws {
inline constexpr uint32_t Popup = 0x80000000u;
inline constexpr uint32_t Child = 0x40000000u;
inline constexpr uint32_t Visible = 0x10000000u;
inline constexpr uint32_t Disabled = 0x08000000u;
inline constexpr uint32_t Caption = 0x00C00000u;
inline constexpr uint32_t SysMenu = 0x00080000u;
inline constexpr uint32_t Group = 0x00020000u;
inline constexpr uint32_t TabStop = 0x00010000u;
inline constexpr uint32_t ExToolWindow = 0x00000080u;  // an extended style
}  // namespace ws

// ShowWindow commands.
inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShowMinimized = 2;
inline constexpr int kSwShowMaximized = 3;
inline constexpr int kSwShow = 5;
inline constexpr int kSwMinimize = 6;
inline constexpr int kSwShowMinNoActive = 7;
inline constexpr int kSwRestore = 9;

// Message boxes: buttons in the low 4 bits, the icon in the next 4.
namespace mb {
inline constexpr uint32_t Ok = 0x00;
inline constexpr uint32_t OkCancel = 0x01;
inline constexpr uint32_t AbortRetryIgnore = 0x02;
inline constexpr uint32_t YesNoCancel = 0x03;
inline constexpr uint32_t YesNo = 0x04;
inline constexpr uint32_t RetryCancel = 0x05;
inline constexpr uint32_t IconError = 0x10;
inline constexpr uint32_t IconQuestion = 0x20;
inline constexpr uint32_t IconWarning = 0x30;
inline constexpr uint32_t IconInformation = 0x40;
inline constexpr uint32_t ButtonsMask = 0x0F;
inline constexpr uint32_t IconMask = 0xF0;
}  // namespace mb

// Popup menu tracking flags.
namespace tpm {
inline constexpr uint32_t LeftButton = 0x0000;
inline constexpr uint32_t RightButton = 0x0002;
inline constexpr uint32_t ReturnCmd = 0x0100;
}  // namespace tpm

// Common-control classes for InitCommonControlsEx.
inline constexpr uint32_t kIccClassicClasses = 0xFF;

}  // namespace zev::ui
