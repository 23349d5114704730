// The runs of a row of pixels: maximal stretches whose pixels share a class (a gray value's
// place among the gray ranges), found sixteen pixels at a time with SSE2 where the processor
// has it and eight at a time elsewhere, and how a run meets the runs of the row above. The
// correction by run-length labelling (run_correction.cpp) is built on them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace grapheltor::runs {

// The runs of a row: maximal stretches of one class, class 0 (in no range) included. Run i
// covers the columns [x0[i], x0[i + 1]); after the last one, x0[n] is the row's width and the
// kPad entries after it lie beyond every column. The entries from n on match no class.
struct Row {
  static constexpr int kPad = 8;
  static constexpr std::int32_t kNoClass = 256;
  explicit Row(int cols)
      : x0(static_cast<std::size_t>(cols) + 1 + kPad), cls(x0.size()), label(x0.size()) {}
  // Ends the row after run n - 1.
  void Close(int cols) {
    x0[static_cast<std::size_t>(n)] = cols;
    cls[static_cast<std::size_t>(n)] = kNoClass;
    for (int i = n + 1; i <= n + kPad; ++i) {
      x0[static_cast<std::size_t>(i)] = std::numeric_limits<std::int32_t>::max();
      cls[static_cast<std::size_t>(i)] = kNoClass;
    }
  }
  std::vector<std::int32_t> x0;
  std::vector<std::int32_t> cls;
  std::vector<std::uint32_t> label;
  int n = 0;
};

// Bounds up to which runs are found by comparing sixteen pixels at a time with every bound;
// beyond, a table lookup per pixel is cheaper.
constexpr std::size_t kVectorBounds = 16;

// Finds the runs of a row.
class RunFinder {
 public:
  // `cls`: the class of every gray value (0: in no range); `bounds`: the values whose class
  // differs from the one below.
  RunFinder(const std::array<std::uint8_t, 256>& cls, const std::vector<std::uint8_t>& bounds, int cols);

  // The runs of row p (cols pixels, at least one); their labels are left as they are.
  void operator()(const std::uint8_t* p, int cols, Row& row);

 private:
#if defined(__SSE2__)
  int ByBounds(const std::uint8_t* p, int cols, std::int32_t* x0) const;
#endif
  int ByTable(const std::uint8_t* p, int cols, std::int32_t* x0, std::int32_t* cls);

  const std::uint8_t* cls_;
#if defined(__SSE2__)
  __m128i bounds_[kVectorBounds];
  std::size_t boundCount_ = 0;
  bool vector_ = false;
#endif
  std::vector<std::uint8_t> classes_;
};

// Called once per run while labelling: inline.
// The runs above a run [x0, reach) of class c among the four from run j of the row above: bit u
// of `touch` is set when run j + u touches it (8-connected, so up to the column `reach`), bit u
// of `same` when it also has class c.
inline void Gather(const Row& above, int j, std::int32_t reach, std::int32_t c, unsigned& touch, unsigned& same) {
#if defined(__SSE2__)
  const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above.x0.data() + j));
  const __m128i cls = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above.cls.data() + j));
  const __m128i beyond = _mm_cmpgt_epi32(x0, _mm_set1_epi32(reach));
  touch = ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(beyond))) & 0xFu;
  same = static_cast<unsigned>(
      _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(beyond, _mm_cmpeq_epi32(cls, _mm_set1_epi32(c))))));
#else
  touch = same = 0;
  for (int u = 0; u < 4; ++u) {
    const auto k = static_cast<std::size_t>(j + u);
    const unsigned t = above.x0[k] <= reach;
    touch |= t << u;
    same |= (t & (above.cls[k] == c)) << u;
  }
#endif
}

}  // namespace grapheltor::runs
