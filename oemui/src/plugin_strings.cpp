/*
 * Loads string-table texts into caller buffers through two StringSource kinds, one asking the UI
 * backend for a module's string and one reading a compiled table, both cut and terminated by
 * CopyOut. GetStringResource puts a loaded text in a caller-given heap, shrinking its
 * 260-character block to the text's length; GetStringResourceIndexed picks the id by UI language
 * and falls back to the first id.
 */
#include "plugin_strings.h"

#include <algorithm>
#include <cstring>

#include "zev/ui/backend.h"

namespace zev::oemui {

using comm::DIAG_ERROR;

std::optional<std::u16string> StringSource::Text(uint32_t id, int capacity) const {
  // Load returns at most capacity-1, so the resize drops the terminator and the unused tail.
  std::u16string buf(static_cast<size_t>(capacity), u'\0');
  const int n = Load(id, buf.data(), capacity);
  if (n <= 0) return std::nullopt;
  buf.resize(static_cast<size_t>(n));
  return buf;
}

namespace {
// LoadStringW's answer: the text cut to the buffer and terminated, its length, 0 for none.
int CopyOut(const std::optional<std::u16string>& text, char16_t* buffer, int capacity) {
  if (!text) return 0;
  // Leaves room for the terminator: capacity 4 and text "hello" copy "hel" and return 3; callers
  // keep capacity at least 1.
  const size_t n = std::min(text->size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, text->data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return static_cast<int>(n);
}
}  // namespace

int ModuleStringSource::Load(uint32_t id, char16_t* buffer, int capacity) const {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  return CopyOut(backend_.LoadString(module_, id, static_cast<size_t>(capacity)), buffer, capacity);
}

int TableStringSource::Load(uint32_t id, char16_t* buffer, int capacity) const {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  return CopyOut(table_.Load(id, static_cast<size_t>(capacity)), buffer, capacity);
}

char16_t* GetStringResource(const OemHeap& heap, void* heap_handle, const StringSource& strings,
                            comm::DiagLog& diag, uint32_t id) {
  constexpr int kChars = 260;
  // The caller owns the returned block and frees it with the same heap.
  auto* buf = static_cast<char16_t*>(heap.alloc(heap_handle, kChars * sizeof(char16_t)));
  if (!buf) {
    diag.WriteDiagEvent(DIAG_ERROR, u"GetStringResource() failed to allocate string buffer!");
    return nullptr;
  }
  const int n = strings.Load(id, buf, kChars);
  if (n <= 0) {
    diag.WriteDiagEvent(DIAG_ERROR, u"LoadString() failed.");
    diag.WriteDiagEvent(DIAG_ERROR, u"GetStringResource() failed to load string resource !");
    return nullptr;
  }
  // Shrinks to n characters plus terminator: a 10-character text keeps 22 of the 520 bytes.
  auto* shrunk = static_cast<char16_t*>(
      heap.realloc(heap_handle, buf, static_cast<size_t>(n + 1) * sizeof(char16_t)));
  if (!shrunk) {
    diag.WriteDiagEvent(DIAG_ERROR, u"GetStringResource() HeapReAlloc() of string retrieved failed!");
    // If the shrink fails the full block, still holding the text, is returned instead.
    return buf;
  }
  return shrunk;
}

char16_t* GetStringResourceIndexed(const OemHeap& heap, void* heap_handle,
                                   const StringSource& strings, comm::DiagLog& diag,
                                   int ui_language, std::initializer_list<uint32_t> ids) {
  if (ids.size() == 0) return nullptr;
  char16_t* text = nullptr;
  // The language indexes the list only when it has three or more entries and the index is 0..2:
  // language 2 with {en, ja, zh} loads zh, and if zh has no text the first id is tried.
  if (ids.size() >= 3 && ui_language >= 0 && ui_language < 3)
    text = GetStringResource(heap, heap_handle, strings, diag, ids.begin()[ui_language]);
  if (!text) text = GetStringResource(heap, heap_handle, strings, diag, *ids.begin());
  return text;
}

}  // namespace zev::oemui
