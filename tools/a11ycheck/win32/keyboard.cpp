#include <cstdio>
#include <thread>

#include "check.h"

namespace a11y {
namespace {

// Messages the interface thread has taken from its queue: a key is handled once its key-up
// has been taken and the thread waits again.
std::atomic<unsigned> g_taken{0};

LRESULT CALLBACK CountTaken(int code, WPARAM remove, LPARAM msg) {
  if (code == HC_ACTION && remove == PM_REMOVE) g_taken.fetch_add(1);
  return CallNextHookEx(nullptr, code, remove, msg);
}

// Key releases the interface thread has taken, in any of its loops (menus and modal ones
// too): a key has reached the thread once its release has.
std::atomic<unsigned> g_released{0};

LRESULT CALLBACK CountReleased(int code, WPARAM vk, LPARAM info) {
  if (code == HC_ACTION && (info & 0x80000000)) g_released.fetch_add(1);
  return CallNextHookEx(nullptr, code, vk, info);
}

bool Extended(WORD vk) {
  switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE: case VK_APPS:
      return true;
    default:
      return false;
  }
}

INPUT Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (Extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  return in;
}

}  // namespace

std::string U8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

void Report::Line(const std::string& s) { std::printf("%s\n", s.c_str()); }

void Report::Fail(const std::string& what) {
  ++failures_;
  std::printf("FAIL [%s] %s\n", section_.c_str(), what.c_str());
}

void Report::Section(const std::string& title) {
  static const DWORD start = GetTickCount();
  section_ = title;
  std::printf("\n### %s\n(at %.1f s)\n", title.c_str(), (GetTickCount() - start) / 1000.0);
}

Keyboard::Keyboard(DWORD ui_thread, HWND anchor) : ui_thread_(ui_thread), anchor_(anchor) {
  hook_ = SetWindowsHookExW(WH_GETMESSAGE, CountTaken, nullptr, ui_thread);
  key_hook_ = SetWindowsHookExW(WH_KEYBOARD, CountReleased, nullptr, ui_thread);
}

Keyboard::~Keyboard() {
  if (hook_) UnhookWindowsHookEx(hook_);
  if (key_hook_) UnhookWindowsHookEx(key_hook_);
}

void Keyboard::Send(std::vector<INPUT> inputs) {
  unsigned releases = 0;
  for (const INPUT& in : inputs) releases += (in.ki.dwFlags & KEYEVENTF_KEYUP) ? 1 : 0;
  const unsigned want = g_released.load() + releases;
  for (INPUT& in : inputs) SendInput(1, &in, sizeof in);
  // However busy the machine, nothing is judged before the keys have arrived (where the
  // thread's loop lets the keyboard hook see them; elsewhere the quiet below decides).
  for (int i = 0; i < 50 && g_released.load() < want; ++i) Sleep(10);
  Settle();
}

void Keyboard::Press(WORD vk, bool shift, bool alt, bool ctrl) {
  std::vector<INPUT> in;
  if (ctrl) in.push_back(Key(VK_CONTROL, false));
  if (shift) in.push_back(Key(VK_SHIFT, false));
  if (alt) in.push_back(Key(VK_MENU, false));
  in.push_back(Key(vk, false));
  in.push_back(Key(vk, true));
  if (alt) in.push_back(Key(VK_MENU, true));
  if (shift) in.push_back(Key(VK_SHIFT, true));
  if (ctrl) in.push_back(Key(VK_CONTROL, true));
  Send(in);
}

void Keyboard::Type(const std::wstring& text) {
  std::vector<INPUT> in;
  for (wchar_t c : text) {
    INPUT k{};
    k.type = INPUT_KEYBOARD;
    k.ki.wScan = c;
    k.ki.dwFlags = KEYEVENTF_UNICODE;
    in.push_back(k);
    k.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    in.push_back(k);
  }
  Send(in);
}

void Keyboard::Settle() {
  // The thread answers a sent message only between messages (or in a modal loop), so each
  // answer means it is waiting again; quiet twice in a row means nothing is left to handle.
  int quiet = 0;
  for (int i = 0; i < 400 && quiet < 2; ++i) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(anchor_, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
    const unsigned before = g_taken.load();
    Sleep(15);
    quiet = g_taken.load() == before ? quiet + 1 : 0;
  }
}

HWND FocusWindow(DWORD ui_thread) {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  return GetGUIThreadInfo(ui_thread, &gti) ? gti.hwndFocus : nullptr;
}

bool InMenu(DWORD ui_thread) {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  return GetGUIThreadInfo(ui_thread, &gti) && (gti.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE));
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[128] = {};
  GetClassNameW(h, buf, 128);
  return buf;
}

std::wstring TextOf(HWND h) {
  const int n = GetWindowTextLengthW(h);
  std::wstring s(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
  const int got = GetWindowTextW(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(got > 0 ? got : 0));
  return s;
}

bool IsDialogClass(HWND h) { return ClassOf(h) == L"#32770"; }

namespace {
struct Search {
  const std::function<bool(HWND)>* match;
  HWND found;
};
BOOL CALLBACK Visit(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  if (IsWindowVisible(h) && (*s->match)(h)) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND WaitWindow(DWORD ui_thread, const std::function<bool(HWND)>& match, DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  do {
    Search s{&match, nullptr};
    EnumThreadWindows(ui_thread, Visit, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    Sleep(50);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
  return nullptr;
}

bool WaitGone(HWND window, DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    Sleep(50);
  }
  return true;
}

HWND ControlOf(HWND focus, HWND top) {
  HWND h = focus;
  while (h && h != top) {
    HWND parent = GetParent(h);
    if (!parent) return nullptr;
    if (parent == top || (IsDialogClass(parent) && (GetWindowLongW(parent, GWL_STYLE) & WS_CHILD))) return h;
    h = parent;
  }
  return nullptr;
}

namespace {
BOOL CALLBACK CloseOne(HWND h, LPARAM) {
  PostMessageW(h, WM_CANCELMODE, 0, 0);
  PostMessageW(h, WM_CLOSE, 0, 0);
  return TRUE;
}
}  // namespace

void WithPerson(Report& r, const std::function<void()>& program,
                const std::function<void(Keyboard&)>& person) {
  HWND anchor = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  const DWORD ui_thread = GetCurrentThreadId();
  std::atomic<bool> person_done{false}, program_done{false};
  std::thread t([&] {
    {
      Keyboard kb(ui_thread, anchor);
      person(kb);
    }
    // A program the person could not end (a step failed) is closed here, so the run goes on.
    for (int i = 0; i < 100 && !program_done; ++i) Sleep(20);
    for (int i = 0; i < 50 && !program_done; ++i) {
      if (i == 0) r.Fail("the program was still running after the last step; closed");
      EnumThreadWindows(ui_thread, CloseOne, 0);
      Sleep(200);
    }
    person_done = true;
  });
  program();
  program_done = true;
  MSG m;
  while (!person_done) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(10);
  }
  t.join();
  // Nothing of this run may reach the next one.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message != WM_QUIT) DispatchMessageW(&m);
  }
  DestroyWindow(anchor);
}

}  // namespace a11y
