/*
 * Wraps the Win32 heap functions: allocation zero-fills, and a null heap yields null or false
 * without calling Windows.
 */
#include <windows.h>

#include "zev/platform/heap.h"

namespace zev::platform {

void* HeapAllocZeroed(void* heap, size_t bytes) {
  return heap ? HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes) : nullptr;
}
void* HeapReAllocZeroed(void* heap, void* block, size_t bytes) {
  return heap ? HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, bytes) : nullptr;
}
bool HeapFreeBlock(void* heap, void* block) { return heap && HeapFree(heap, 0, block); }

}  // namespace zev::platform
