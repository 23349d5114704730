// The corrected conversion without one labelling per gray range and table: when the gray
// ranges' masks are disjoint, one run-length labelling finds the regions of every range at
// once, and each region's pixels go through one 256-entry table that composes all tables of
// its range. Results are byte-identical to CorrectRegions.
#pragma once
#include <opencv2/core.hpp>

#include "plan.h"
#include "settings.h"

namespace grapheltor {

// Corrects w (prepared by the caller as for CorrectRegions) and writes the same per-table
// traces, without region lists or dumps. False, with w untouched, when the settings need the
// general path (overlapping masks, very many tables in one range).
bool CorrectRegionsFast(const cv::Mat& source, const ConverterSettings& s, const CorrectionPlan& plan,
                        cv::Mat& w);

}  // namespace grapheltor
