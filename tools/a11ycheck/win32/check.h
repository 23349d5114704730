// The walk of the real windows: a person at the keyboard (real key presses through the
// system's input queue, from a thread of their own, as a screen reader user's keys arrive)
// and what a screen reader would say about each control, by Windows' rules applied to the
// live window tree. Every finding is a line of the report; a failure fails the run.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "pictures.h"
#include "rules.h"

namespace a11y {

using zev::a11ycheck::Program;
using zev::a11ycheck::Role;

std::string U8(const std::wstring& w);
std::wstring W(const std::u16string& s);

// What the run was asked for.
struct Options {
  std::wstring bin;          // folder of the programs and their libraries
  std::wstring plugin;       // the plug-in's test build
  std::string lang = "ja";   // ja, zh or en
  unsigned dpi = 96;         // the screen's dpi the run is made for
  std::string printer = "127.0.0.87";  // where the plug-in finds the simulated printer
  std::wstring shots;        // a folder for pictures of each window (none: no pictures)
  std::vector<std::string> programs = {"navi", "notify", "plugin"};
};

class Report {
 public:
  void Line(const std::string& s);
  void Fail(const std::string& what);
  int failures() const { return failures_; }
  void Section(const std::string& title);
  const std::string& section() const { return section_; }

 private:
  int failures_ = 0;
  std::string section_;
};

// The person at the keyboard: keys go through the system's input queue to the user interface
// thread, and each one is followed until that thread has handled it and waits again.
class Keyboard {
 public:
  Keyboard(DWORD ui_thread, HWND anchor);
  ~Keyboard();
  void Press(WORD vk, bool shift = false, bool alt = false, bool ctrl = false);
  void Type(const std::wstring& text);
  // Waits until the interface thread has taken every message and is idle.
  void Settle();
  DWORD ui_thread() const { return ui_thread_; }

 private:
  void Send(std::vector<INPUT> inputs);
  DWORD ui_thread_;
  HWND anchor_;
  HHOOK hook_ = nullptr;
  HHOOK key_hook_ = nullptr;
};

// The focus, the active window and the menu state of the interface thread.
HWND FocusWindow(DWORD ui_thread);
bool InMenu(DWORD ui_thread);
// A visible top-level window of the thread that the test accepts; null after `ms`.
HWND WaitWindow(DWORD ui_thread, const std::function<bool(HWND)>& match, DWORD ms = 15000);
bool WaitGone(HWND window, DWORD ms = 10000);
std::wstring ClassOf(HWND h);
std::wstring TextOf(HWND h);
bool IsDialogClass(HWND h);

// One window to look at: which program's template it is, and a name for the report.
struct WindowCase {
  Program program;
  int template_id;   // 0: a window the system makes (message box, property sheet)
  std::string state;
  bool walk = true;  // walk it with Tab and Shift+Tab
  // Controls reached by the arrow keys inside their group rather than by Tab.
  std::vector<int> by_arrows;
};

// Looks at the window as it stands: names, reach (by a Tab walk and back), reading order,
// text that fits, overlaps, the screen, the density, the pictures. Writes the table.
void CheckWindow(Keyboard& kb, HWND top, const WindowCase& wc, const Options& o, Report& r);

// Saves a picture of the window (with the option --shots).
void Shot(HWND top, const std::string& name, const Options& o);

// The direct child of a dialog (the window or one of its pages) that holds `focus`.
HWND ControlOf(HWND focus, HWND top);

// The scenarios: each runs the program on the calling (interface) thread while `person`
// runs on a thread of its own; both end when the program has ended.
void RunNavi(const Options& o, Report& r, bool with_printer);
void RunNotify(const Options& o, Report& r);
void RunPlugin(const Options& o, Report& r);

// Starts the person's thread for a program run on this thread: it gets the keyboard once a
// message window exists here. Returns when `program` has returned and the person is done.
void WithPerson(Report& r, const std::function<void()>& program,
                const std::function<void(Keyboard&)>& person);

}  // namespace a11y
