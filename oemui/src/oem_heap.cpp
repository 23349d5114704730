/*
 * Fills OemHeap's three function pointers. Native forwards to the platform heap, and ArenaHeap
 * casts the handle to a platform::Arena, giving null or false on a null handle.
 */
#include "oem_heap.h"

#include "zev/platform/arena.h"
#include "zev/platform/heap.h"

namespace zev::oemui {

OemHeap OemHeap::Native() {
  return {platform::HeapAllocZeroed, platform::HeapReAllocZeroed, platform::HeapFreeBlock};
}

OemHeap OemHeap::ArenaHeap() {
  return {
      [](void* h, size_t n) { return h ? static_cast<platform::Arena*>(h)->AllocZeroed(n) : nullptr; },
      [](void* h, void* p, size_t n) {
        return h ? static_cast<platform::Arena*>(h)->ReAllocZeroed(p, n) : nullptr;
      },
      [](void* h, void* p) { return h && static_cast<platform::Arena*>(h)->Free(p); }};
}

}  // namespace zev::oemui
