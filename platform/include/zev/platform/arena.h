// An allocator whose blocks all live until the arena goes: what a caller hands in where
// Windows hands in a heap (the printer UI's OEM heap). Every block is tracked, so a block
// handed back or grown is checked to be one of ours. Portable; no OS call.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace zev::platform {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // A zero-filled block, or null when the arena refuses (see fail_after).
  void* AllocZeroed(size_t bytes) {
    if (!Permit()) return nullptr;
    auto block = std::make_unique<unsigned char[]>(bytes ? bytes : 1);
    std::memset(block.get(), 0, bytes ? bytes : 1);
    void* p = block.get();
    blocks_.emplace(p, Block{std::move(block), bytes});
    ++allocations;
    return p;
  }
  // Resizes a block of this arena (new bytes zero-filled); null and the block untouched
  // on refusal or when the block is not ours.
  void* ReAllocZeroed(void* p, size_t bytes) {
    auto it = blocks_.find(p);
    if (it == blocks_.end() || !Permit()) return nullptr;
    auto block = std::make_unique<unsigned char[]>(bytes ? bytes : 1);
    std::memset(block.get(), 0, bytes ? bytes : 1);
    std::memcpy(block.get(), it->second.data.get(), std::min(bytes, it->second.bytes));
    blocks_.erase(it);
    void* q = block.get();
    blocks_.emplace(q, Block{std::move(block), bytes});
    ++reallocations;
    return q;
  }
  bool Free(void* p) { return blocks_.erase(p) == 1; }
  bool Owns(const void* p) const { return blocks_.count(const_cast<void*>(p)) == 1; }
  size_t BlockSize(const void* p) const {
    auto it = blocks_.find(const_cast<void*>(p));
    return it == blocks_.end() ? 0 : it->second.bytes;
  }
  size_t live_blocks() const { return blocks_.size(); }

  // Tests: refuse every request after this many more have been granted (-1: never).
  long fail_after = -1;
  long allocations = 0;
  long reallocations = 0;

 private:
  struct Block {
    std::unique_ptr<unsigned char[]> data;
    size_t bytes;
  };
  bool Permit() {
    if (fail_after == 0) return false;
    if (fail_after > 0) --fail_after;
    return true;
  }
  std::unordered_map<void*, Block> blocks_;
};

}  // namespace zev::platform
