// What the status and version pages do to their dialog, by control id: the few operations
// the page code needs, so it runs on a real dialog and on a headless one alike.
#pragma once
#include <cstdint>
#include <string_view>

namespace zev::oemui {

class PageWindow {
 public:
  virtual ~PageWindow() = default;
  virtual int ListCount(int id) = 0;
  virtual void ListDelete(int id, int index) = 0;
  virtual void ListAdd(int id, std::u16string_view text) = 0;
  virtual void Show(int id, bool show) = 0;
  virtual void SetText(int id, std::u16string_view text) = 0;
  virtual void SetTimer(uintptr_t timer, uint32_t ms) = 0;
  virtual void KillTimer(uintptr_t timer) = 0;
  virtual void Invalidate(bool erase) = 0;
};

}  // namespace zev::oemui
