#include "row_runs.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace grapheltor::runs {
namespace {

#if defined(__SSE2__)
// For every byte: the positions of its set bits, lowest first, and how many there are.
struct BitStarts {
  std::array<std::array<std::int32_t, 8>, 256> at{};
  std::array<std::int32_t, 256> count{};
  constexpr BitStarts() {
    for (unsigned b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if (b >> i & 1u) at[b][static_cast<std::size_t>(count[b]++)] = i;
  }
};
constexpr BitStarts kStarts;
#endif

}  // namespace

RunFinder::RunFinder(const std::array<std::uint8_t, 256>& cls, const std::vector<std::uint8_t>& bounds,
                     int cols)
    : cls_(cls.data()) {
#if defined(__SSE2__)
  if (bounds.size() <= kVectorBounds) {
    for (const std::uint8_t b : bounds) bounds_[boundCount_++] = _mm_set1_epi8(static_cast<char>(b));
    vector_ = true;
    return;
  }
#else
  (void)bounds;
#endif
  classes_.resize(static_cast<std::size_t>(cols));
}

void RunFinder::operator()(const std::uint8_t* p, int cols, Row& row) {
  std::int32_t* x0 = row.x0.data();
  std::int32_t* cls = row.cls.data();
  x0[0] = 0;
  cls[0] = cls_[p[0]];
  int n = 1;
#if defined(__SSE2__)
  if (vector_) {
    n = ByBounds(p, cols, x0);
    for (int i = 1; i < n; ++i) cls[i] = cls_[p[x0[i]]];
  } else
#endif
  {
    n = ByTable(p, cols, x0, cls);
  }
  row.n = n;
  row.Close(cols);
}

#if defined(__SSE2__)
// Neighbours that lie between the same bounds have the same class. Two values between
// different bounds can still both be of class 0 (below and above every range); such a run is
// then cut in two, which changes nothing.
int RunFinder::ByBounds(const std::uint8_t* p, int cols, std::int32_t* x0) const {
  int n = 1;
  // The starts among eight pixels from x, written eight at a time (x0 has room past the
  // row's end): in noise, a branch per start would mostly be mispredicted.
  const auto starts = [&](unsigned bits, int x) {
    const __m128i base = _mm_set1_epi32(x);
    const std::int32_t* at = kStarts.at[bits].data();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x0 + n),
                     _mm_add_epi32(base, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x0 + n + 4),
                     _mm_add_epi32(base, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4))));
    n += kStarts.count[bits];
  };
  const __m128i* bounds = bounds_;
  const std::size_t count = boundCount_;
  // Per pixel: how many bounds lie at or below it.
  const auto between = [&](const std::uint8_t* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i k = _mm_setzero_si128();
    for (std::size_t i = 0; i < count; ++i) k = _mm_sub_epi8(k, _mm_cmpeq_epi8(_mm_max_epu8(v, bounds[i]), v));
    return k;
  };
  int x = 0;
  if (cols >= 16) {
    __m128i k = between(p);
    __m128i before = _mm_slli_si128(k, 15);  // the first pixel against itself
    for (;;) {
      const __m128i left = _mm_or_si128(_mm_slli_si128(k, 1), _mm_srli_si128(before, 15));
      const unsigned changed = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(k, left))) & 0xFFFFu;
      if (changed) {
        starts(changed & 0xFFu, x);
        starts(changed >> 8, x + 8);
      }
      x += 16;
      if (x + 16 > cols) break;
      before = k;
      k = between(p + x);
    }
  }
  for (x = std::max(x, 1); x < cols; ++x)
    if (cls_[p[x]] != cls_[p[x - 1]]) x0[n++] = x;
  return n;
}
#endif

// Class changes are found eight pixels at a time: equal neighbours give zero bytes in the
// XOR of the row of classes with itself shifted by one.
int RunFinder::ByTable(const std::uint8_t* p, int cols, std::int32_t* x0, std::int32_t* cls) {
  static_assert(std::endian::native == std::endian::little, "byte order of the run search");
  std::uint8_t* c = classes_.data();
  for (int x = 0; x < cols; ++x) c[x] = cls_[p[x]];
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kHigh = 0x8080808080808080ULL;
  int n = 1;
  const auto open = [&](int x) {
    x0[n] = x;
    cls[n] = c[x];
    ++n;
  };
  int x = 1;
  for (; x + 8 <= cols; x += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, c + x, 8);
    std::memcpy(&b, c + x - 1, 8);
    const std::uint64_t d = a ^ b;
    if (!d) continue;
    std::uint64_t changed = (((d & kLow7) + kLow7) | d) & kHigh;  // top bit of every non-zero byte
    while (changed) {
      open(x + (std::countr_zero(changed) >> 3));
      changed &= changed - 1;
    }
  }
  for (; x < cols; ++x)
    if (c[x] != c[x - 1]) open(x);
  return n;
}

}  // namespace grapheltor::runs
