// The region-by-region gray correction as documented: one mask and one labelling per gray
// range and table. Used when traces of single regions or intermediate dumps are wanted, and
// as the reference the fast path is tested against.
#include <map>
#include <opencv2/imgproc.hpp>

#include "converter.h"
#include "trace.h"

namespace grapheltor {

// Builds a 0/255 mask of the source: cv::inRange sets 255 wherever lower <= value <= upper for the
// bounds RangeMaskBounds gives, and 0 elsewhere.
cv::Mat RangeMask(const cv::Mat& source, std::int32_t begin, std::int32_t end) {
  const MaskBounds b = RangeMaskBounds(begin, end);
  cv::Mat mask;
  cv::inRange(source, cv::Scalar(b.lower), cv::Scalar(b.upper), mask);
  return mask;
}

namespace {

// Labels the mask's 8-connected regions, picks those whose area falls in an AreaList entry for
// table t, and corrects the pixels of w under every labelled region. Returns the region count
// without the background, or 0 when the mask holds none, in which case w is left unchanged and
// nothing is traced.
int CorrectTable(const ConverterSettings& s, std::int32_t t, const GrayRange& range,
                 const cv::Mat& mask, cv::Mat& w) {
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  // Label 0 is the background, so fewer than two labels means the mask had no pixel set.
  if (n < 2) return 0;
  trace::Linef("グレースケール補正 テーブル番号=%-2d 諧調範囲=%-3d～%-3d 開始", t, range.first,
               range.second);
  // Keyed by area, not by label: regions of equal area share one entry, and emplace keeps the
  // first.
  std::map<int, std::int32_t> areaTable;
  for (int j = 1; j < n; ++j) {
    const int a = stats.at<int>(j, cv::CC_STAT_AREA);
    for (const AreaEntry& e : s.areaList) {
      // An entry of table 0 never matches, so with t equal to 0 no region is given a table.
      if (e.begin <= a && a <= e.end && e.tableNo != 0 && e.tableNo == t) {
        areaTable.emplace(a, t);
        break;
      }
    }
  }
  if (s.logOutput == 1) {
    trace::Linef("画像解析 連続領域%d件を検出", n - 1);
    for (int j = 1; j < n; ++j) {
      const int a = stats.at<int>(j, cv::CC_STAT_AREA);
      const auto found = areaTable.find(a);
      trace::Linef("　　領域=%-2d x=%-4d y=%-4d width=%-4d height=%-4d area=%-7d テーブル番号=%d",
                   j, stats.at<int>(j, cv::CC_STAT_LEFT), stats.at<int>(j, cv::CC_STAT_TOP),
                   stats.at<int>(j, cv::CC_STAT_WIDTH), stats.at<int>(j, cv::CC_STAT_HEIGHT), a,
                   found == areaTable.end() ? 0 : found->second);
    }
  }
  const auto table = s.tables.find(t);
  for (int y = 0; y < w.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    std::uint8_t* p = w.ptr<std::uint8_t>(y);
    for (int x = 0; x < w.cols; ++x) {
      // Pixels outside the mask keep their value.
      if (l[x] == 0) continue;
      const int a = stats.at<int>(l[x], cv::CC_STAT_AREA);
      const auto found = areaTable.find(a);
      // When CorrectPixel returns true the pixel is done; otherwise it is clamped, so regions
      // without a matching table are still clamped. Example: minimumPixel 30, a pixel of 10
      // becomes 30.
      if (found != areaTable.end() && table != s.tables.end() && CorrectPixel(table->second, p[x]))
        continue;
      if (p[x] < s.minimumPixel) p[x] = static_cast<std::uint8_t>(s.minimumPixel);
      if (p[x] > s.maximumPixel) p[x] = static_cast<std::uint8_t>(s.maximumPixel);
    }
  }
  trace::Linef("グレースケール補正 テーブル番号=%-2d 諧調範囲=%-3d～%-3d 終了", t, range.first,
               range.second);
  return n - 1;
}

}  // namespace

// Every mask is taken from the unchanged source, not from w, so earlier corrections never change
// which pixels a later range selects. The tables of one range run in order on the same mask, each
// writing into w.
void CorrectRegions(const cv::Mat& source, const ConverterSettings& s, const CorrectionPlan& plan,
                    bool dumps, cv::Mat& w) {
  for (const auto& [range, tables] : plan.grayRanges) {
    const cv::Mat mask = RangeMask(source, range.first, range.second);
    const std::string bounds = std::to_string(range.first) + "-" + std::to_string(range.second);
    if (dumps) trace::DumpImage(mask, "2値化(" + bounds + ")");
    // Only the first table that found regions triggers the dump of w for this range.
    bool found = false;
    for (const std::int32_t t : tables) {
      const int n = CorrectTable(s, t, range, mask, w);
      if (n == 0) {
        trace::Linef("諧調範囲 テーブル番号=%-2d Begin=%-3d End=%-3d 連続領域0件", t, range.first,
                     range.second);
      } else if (!found) {
        found = true;
        if (dumps) trace::DumpImage(w, "補正後(" + bounds + ")");
      }
    }
  }
}

}  // namespace grapheltor
