/*
 * Forwards heap calls to the Arena that the opaque heap pointer stands for; a null heap gives a
 * null block or a failed free.
 */
#include "zev/platform/arena.h"
#include "zev/platform/heap.h"

namespace zev::platform {

void* HeapAllocZeroed(void* heap, size_t bytes) {
  return heap ? static_cast<Arena*>(heap)->AllocZeroed(bytes) : nullptr;
}
void* HeapReAllocZeroed(void* heap, void* block, size_t bytes) {
  return heap ? static_cast<Arena*>(heap)->ReAllocZeroed(block, bytes) : nullptr;
}
bool HeapFreeBlock(void* heap, void* block) {
  return heap && static_cast<Arena*>(heap)->Free(block);
}

}  // namespace zev::platform
