// The wait cursor for as long as a handler's exchange or script runs.
#pragma once
#include "zev/ui/backend.h"

namespace zev::navi {

class WaitCursor {
 public:
  explicit WaitCursor(ui::Backend& backend) : backend_(backend) { backend_.WaitCursor(true); }
  ~WaitCursor() { backend_.WaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  ui::Backend& backend_;
};

}  // namespace zev::navi
