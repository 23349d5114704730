/*
 * Implements Backend on real Win32 calls, casting the portable handle types to Win32 handles and
 * char16_t strings to wchar_t. One instance, reached through Instance, keeps a map from HWND to
 * MessageHandler. WndProc records the handler at WM_NCCREATE and DlgProc at WM_INITDIALOG; both
 * drop it at WM_NCDESTROY and give an unhandled message back to default processing. The
 * message-loop methods keep the last MSG taken so dispatch sees its original time. Paint
 * structures are held per DC between BeginPaint and EndPaint, and wait-cursor calls nest.
 */
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <unordered_map>

#include "zev/ui/win32.h"

namespace zev::ui {
namespace {

constexpr wchar_t kWindowClass[] = L"ZevUiWindow";

HWND H(Hwnd h) { return reinterpret_cast<HWND>(h); }
Hwnd U(HWND h) { return reinterpret_cast<Hwnd>(h); }
// Relies on char16_t and wchar_t both being 16-bit on Windows. The pointer is into s, which is why
// callers first copy a string_view, which is not terminated, into a local u16string.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Copies at most N-1 units and always writes the terminator, so a field of N units keeps N-1
// characters of a longer text.
template <size_t N>
void CopyField(wchar_t (&field)[N], const std::u16string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::copy_n(reinterpret_cast<const wchar_t*>(text.data()), n, field);
  field[n] = 0;
}

class Win32 final : public Backend {
 public:
  Hwnd CreateWindowEx(uint32_t ex_style, std::u16string_view title, uint32_t style, Hwnd parent,
                      MessageHandler* handler) override {
    // The class is registered on first use. The handler travels as the creation parameter and is
    // picked up by WndProc at WM_NCCREATE.
    RegisterClassOnce();
    const std::u16string t(title);
    return U(::CreateWindowExW(ex_style, kWindowClass, W(t), style, 0, 0, 0, 0, H(parent), nullptr,
                               ::GetModuleHandleW(nullptr), handler));
  }
  Hwnd CreateDialogParam(Hmodule module, uint16_t template_id, Hwnd parent,
                         MessageHandler* handler) override {
    // The handler pointer travels as the dialog's init parameter and reaches DlgProc as
    // WM_INITDIALOG's lparam.
    return U(::CreateDialogParamW(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEW(template_id),
                                  H(parent), DlgProc, reinterpret_cast<LPARAM>(handler)));
  }
  bool DestroyWindow(Hwnd hwnd) override { return ::DestroyWindow(H(hwnd)) != 0; }
  bool IsIconic(Hwnd hwnd) override { return ::IsIconic(H(hwnd)) != 0; }
  Point GetClientSize(Hwnd hwnd) override {
    RECT r{};
    ::GetClientRect(H(hwnd), &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  Point GetIconSize() override { return {::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)}; }
  Hdc BeginPaint(Hwnd hwnd) override {
    PAINTSTRUCT ps{};
    const HDC dc = ::BeginPaint(H(hwnd), &ps);
    paints_[reinterpret_cast<Hdc>(dc)] = ps;
    return reinterpret_cast<Hdc>(dc);
  }
  void EndPaint(Hwnd hwnd, Hdc dc) override {
    const auto it = paints_.find(dc);
    if (it == paints_.end()) return;
    ::EndPaint(H(hwnd), &it->second);
    paints_.erase(it);
  }
  bool DrawIcon(Hdc dc, int x, int y, Hicon icon) override {
    return ::DrawIcon(reinterpret_cast<HDC>(dc), x, y, reinterpret_cast<HICON>(icon)) != 0;
  }
  bool IsWindow(Hwnd hwnd) override { return hwnd != 0 && ::IsWindow(H(hwnd)) != 0; }
  bool ShowWindow(Hwnd hwnd, int cmd) override { return ::ShowWindow(H(hwnd), cmd) != 0; }
  bool IsWindowVisible(Hwnd hwnd) override { return ::IsWindowVisible(H(hwnd)) != 0; }
  bool EnableWindow(Hwnd hwnd, bool enable) override { return ::EnableWindow(H(hwnd), enable) != 0; }
  bool IsWindowEnabled(Hwnd hwnd) override { return ::IsWindowEnabled(H(hwnd)) != 0; }
  bool SetWindowText(Hwnd hwnd, std::u16string_view text) override {
    const std::u16string t(text);
    return ::SetWindowTextW(H(hwnd), W(t)) != 0;
  }
  std::u16string GetWindowText(Hwnd hwnd) override {
    const int len = ::GetWindowTextLengthW(H(hwnd));
    if (len <= 0) return {};
    // One extra unit leaves room for the terminator; the resize then keeps only what was copied,
    // with a failed copy clamped to 0.
    std::u16string s(static_cast<size_t>(len) + 1, u'\0');
    const int got = ::GetWindowTextW(H(hwnd), reinterpret_cast<wchar_t*>(s.data()), len + 1);
    s.resize(static_cast<size_t>(std::max(got, 0)));
    return s;
  }
  Hwnd GetDlgItem(Hwnd dialog, int id) override { return U(::GetDlgItem(H(dialog), id)); }
  int GetDlgCtrlID(Hwnd hwnd) override { return ::GetDlgCtrlID(H(hwnd)); }
  Hwnd GetParent(Hwnd hwnd) override {
    // Only a child's parent: an owner is no parent for the pre-translation walk.
    if (!(::GetWindowLongPtrW(H(hwnd), GWL_STYLE) & WS_CHILD)) return 0;
    return U(::GetParent(H(hwnd)));
  }
  Hwnd SetFocus(Hwnd hwnd) override { return U(::SetFocus(H(hwnd))); }
  Hwnd GetFocus() override { return U(::GetFocus()); }
  bool SetForegroundWindow(Hwnd hwnd) override { return ::SetForegroundWindow(H(hwnd)) != 0; }
  bool InvalidateRect(Hwnd hwnd, bool erase) override {
    return ::InvalidateRect(H(hwnd), nullptr, erase) != 0;
  }
  bool PostMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
    return ::PostMessageW(H(hwnd), msg, wparam, lparam) != 0;
  }
  intptr_t SendMessage(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
    return ::SendMessageW(H(hwnd), msg, wparam, lparam);
  }
  bool SetTimer(Hwnd hwnd, uintptr_t id, uint32_t elapse_ms) override {
    return ::SetTimer(H(hwnd), id, elapse_ms, nullptr) != 0;
  }
  bool KillTimer(Hwnd hwnd, uintptr_t id) override { return ::KillTimer(H(hwnd), id) != 0; }
  MessageHandler* GetHandler(Hwnd hwnd) override {
    const auto it = handlers_.find(H(hwnd));
    return it == handlers_.end() ? nullptr : it->second;
  }

  // Returns false both for WM_QUIT (0) and for an error (-1), and on an error msg is cleared.
  // last_ keeps the full MSG for To.
  bool GetMessage(Msg& msg) override {
    const BOOL r = ::GetMessageW(&last_, nullptr, 0, 0);
    msg = From(last_);
    if (r == -1) msg = {};
    return r > 0;
  }
  bool PeekMessage(Msg& msg, bool remove) override {
    if (!::PeekMessageW(&last_, nullptr, 0, 0, remove ? PM_REMOVE : PM_NOREMOVE)) return false;
    msg = From(last_);
    return true;
  }
  void DispatchMessage(const Msg& msg) override {
    // TranslateMessage comes first so key messages produce their character messages before
    // dispatch.
    MSG m = To(msg);
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
  bool IsDialogMessage(Hwnd dialog, Msg& msg) override {
    MSG m = To(msg);
    return ::IsDialogMessageW(H(dialog), &m) != 0;
  }
  void PostQuitMessage(int exit_code) override { ::PostQuitMessage(exit_code); }
  // The system's own dialog handling does the modal work here, so these do nothing.
  void BeginModal(Hwnd) override {}
  void EndModal(Hwnd, bool) override {}

  Hmodule ProgramModule() override { return reinterpret_cast<Hmodule>(::GetModuleHandleW(nullptr)); }
  Hmodule LoadLibrary(std::u16string_view path) override {
    const std::u16string p(path);
    return reinterpret_cast<Hmodule>(::LoadLibraryW(W(p)));
  }
  std::optional<std::u16string> LoadString(Hmodule module, uint32_t id, size_t capacity) override {
    // A capacity below 2 is rejected, as it cannot hold a character plus the terminator.
    // LoadStringW returns the copied length without the terminator, and 0 or less becomes nullopt.
    if (capacity < 2) return std::nullopt;
    std::u16string buf(capacity, u'\0');
    const int n = ::LoadStringW(reinterpret_cast<HINSTANCE>(module), id,
                                reinterpret_cast<wchar_t*>(buf.data()), static_cast<int>(capacity));
    if (n <= 0) return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    return buf;
  }
  Hicon LoadIcon(Hmodule module, uint16_t id) override {
    return reinterpret_cast<Hicon>(::LoadIconW(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEW(id)));
  }
  Hmenu LoadMenu(Hmodule module, uint16_t id) override {
    return reinterpret_cast<Hmenu>(::LoadMenuW(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEW(id)));
  }
  Hmenu GetSubMenu(Hmenu menu, int position) override {
    return reinterpret_cast<Hmenu>(::GetSubMenu(reinterpret_cast<HMENU>(menu), position));
  }
  bool DestroyMenu(Hmenu menu) override { return ::DestroyMenu(reinterpret_cast<HMENU>(menu)) != 0; }
  intptr_t TrackPopupMenu(Hmenu menu, uint32_t flags, int x, int y, Hwnd owner) override {
    return ::TrackPopupMenu(reinterpret_cast<HMENU>(menu), flags, x, y, 0, H(owner), nullptr);
  }

  int MessageBox(Hwnd owner, std::u16string_view text, std::u16string_view caption,
                 uint32_t type) override {
    const std::u16string t(text), c(caption);
    return ::MessageBoxW(H(owner), W(t), W(c), type);
  }
  bool ShellNotifyIcon(NotifyOp op, const NotifyIconData& data) override {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = H(data.hwnd);
    nid.uID = data.id;
    // flags and info_flags are passed through unchanged, so they are taken as Win32 NIF and
    // balloon bits.
    nid.uFlags = data.flags;
    nid.uCallbackMessage = data.callback_message;
    nid.hIcon = reinterpret_cast<HICON>(data.icon);
    CopyField(nid.szTip, data.tip);
    CopyField(nid.szInfo, data.info);
    CopyField(nid.szInfoTitle, data.info_title);
    nid.dwInfoFlags = data.info_flags;
    // Any op other than Add or Modify is sent as a delete.
    const DWORD message = op == NotifyOp::Add ? NIM_ADD : op == NotifyOp::Modify ? NIM_MODIFY : NIM_DELETE;
    return ::Shell_NotifyIconW(message, &nid) != 0;
  }
  Point GetCursorPos() override {
    POINT p{};
    ::GetCursorPos(&p);
    return {p.x, p.y};
  }
  uint32_t GetDoubleClickTime() override { return ::GetDoubleClickTime(); }
  // Only the outermost on loads the wait cursor and saves the previous one, and only the matching
  // last off restores it, falling back to the arrow. An unmatched off is ignored.
  void WaitCursor(bool on) override {
    if (on) {
      if (wait_depth_++ == 0) saved_cursor_ = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    } else if (wait_depth_ > 0 && --wait_depth_ == 0) {
      ::SetCursor(saved_cursor_ ? saved_cursor_ : ::LoadCursorW(nullptr, IDC_ARROW));
    }
  }
  bool InitCommonControls(uint32_t classes) override {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), classes};
    return ::InitCommonControlsEx(&icc) != 0;
  }
  void Sleep(uint32_t ms) override { ::Sleep(ms); }
  // GetKeyState sets the high bit while the key is down.
  bool IsKeyDown(uint16_t vk) override { return (::GetKeyState(vk) & 0x8000) != 0; }

  // A function-local static, so WndProc and DlgProc can reach it; those callbacks receive no
  // object pointer.
  static Win32& Instance() {
    static Win32 instance;
    return instance;
  }

 private:
  std::unordered_map<Hdc, PAINTSTRUCT> paints_;  // paints begun and not yet ended
  // Keeps only window, message and parameters; the time and point stay in last_.
  static Msg From(const MSG& m) { return {U(m.hwnd), m.message, m.wParam, m.lParam}; }
  // The last message taken from the queue keeps its time and cursor position.
  MSG To(const Msg& msg) const {
    MSG m = last_;
    if (m.hwnd != H(msg.hwnd) || m.message != msg.message || m.wParam != msg.wparam ||
        m.lParam != msg.lparam) {
      // A message not taken from the queue gets a fresh MSG with GetMessageTime as its time and a
      // zero point.
      m = MSG{};
      m.hwnd = H(msg.hwnd);
      m.message = msg.message;
      m.wParam = msg.wparam;
      m.lParam = msg.lparam;
      m.time = ::GetMessageTime();
    }
    return m;
  }

  void RegisterClassOnce() {
    if (registered_) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    // registered_ becomes true only on success, so a failed registration is tried again at the
    // next create.
    registered_ = ::RegisterClassExW(&wc) != 0;
  }

  // Until WM_NCCREATE has recorded a handler, messages go to DefWindowProcW. At WM_NCDESTROY the
  // map entry is erased before the call, since the handler may delete itself while handling it; h
  // is still used for this last message.
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Win32& self = Instance();
    MessageHandler* h = self.GetHandler(U(hwnd));
    if (!h && msg == WM_NCCREATE) {
      h = static_cast<MessageHandler*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      if (h) self.handlers_[hwnd] = h;
    }
    if (!h) return ::DefWindowProcW(hwnd, msg, wparam, lparam);
    if (msg == WM_NCDESTROY) self.handlers_.erase(hwnd);  // the handler may go with it
    bool handled = true;
    const intptr_t r = h->HandleMessage(U(hwnd), msg, wparam, lparam, handled);
    return handled ? r : ::DefWindowProcW(hwnd, msg, wparam, lparam);
  }

  // Messages before WM_INITDIALOG find no handler and return FALSE to the dialog manager. An
  // unhandled message also returns FALSE. Messages for which AnswersDirectly holds return r
  // itself; the others store r in DWLP_MSGRESULT and return TRUE. The store is skipped at
  // WM_NCDESTROY.
  static INT_PTR CALLBACK DlgProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Win32& self = Instance();
    if (msg == WM_INITDIALOG) {
      if (auto* h = reinterpret_cast<MessageHandler*>(lparam)) self.handlers_[hwnd] = h;
      lparam = 0;  // as the headless backend passes it
    }
    MessageHandler* h = self.GetHandler(U(hwnd));
    if (!h) return FALSE;
    if (msg == WM_NCDESTROY) self.handlers_.erase(hwnd);
    bool handled = true;
    const intptr_t r = h->HandleMessage(U(hwnd), msg, wparam, lparam, handled);
    if (!handled) return FALSE;
    if (AnswersDirectly(msg)) return r;
    if (msg != WM_NCDESTROY) ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, r);
    return TRUE;
  }

  // Filled by WndProc and DlgProc and read by GetHandler; the handlers are not owned here.
  std::unordered_map<HWND, MessageHandler*> handlers_;
  bool registered_ = false;
  int wait_depth_ = 0;
  HCURSOR saved_cursor_ = nullptr;
  // The last message GetMessage or PeekMessage filled in; To compares against it.
  MSG last_{};
};

}  // namespace

Backend& Win32Backend() { return Win32::Instance(); }

// Runs a DialogProc against this backend and applies the same FALSE, direct-answer and
// DWLP_MSGRESULT rules as DlgProc.
intptr_t RunDialogProc(const DialogProc& proc, Hwnd hwnd, uint32_t msg, uintptr_t wparam,
                       intptr_t lparam) {
  bool handled = true;
  const intptr_t r = proc(DialogRef(Win32Backend(), hwnd), msg, wparam, lparam, handled);
  if (!handled) return FALSE;
  if (AnswersDirectly(msg)) return r;
  ::SetWindowLongPtrW(H(hwnd), DWLP_MSGRESULT, r);
  return TRUE;
}

}  // namespace zev::ui
