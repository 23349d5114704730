// Allocation from a heap the caller hands in by handle (the printer UI's OEM heap).
// Windows: HeapAlloc / HeapReAlloc / HeapFree with HEAP_ZERO_MEMORY on that heap.
// POSIX: the handle is a platform::Arena (arena.h) that the caller owns.
#pragma once
#include <cstddef>

namespace zev::platform {

void* HeapAllocZeroed(void* heap, size_t bytes);
// Null (and the block untouched) when the block cannot be resized.
void* HeapReAllocZeroed(void* heap, void* block, size_t bytes);
bool HeapFreeBlock(void* heap, void* block);

}  // namespace zev::platform
