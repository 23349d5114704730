// The OEM heap the core UI hands in: every item name, type and buffer of the property
// pages comes from it and is released with it by the core UI.
#pragma once
#include <cstddef>

namespace zev::oemui {

struct OemHeap {
  // Zero-filled blocks; realloc returns null and leaves the block when it cannot resize.
  void* (*alloc)(void* heap, size_t bytes);
  void* (*realloc)(void* heap, void* block, size_t bytes);
  bool (*free)(void* heap, void* block);

  // The system's heap functions (Windows), or a platform::Arena handle (POSIX).
  static OemHeap Native();
  // A platform::Arena handle on every target (tests that make allocations fail).
  static OemHeap ArenaHeap();
};

}  // namespace zev::oemui
