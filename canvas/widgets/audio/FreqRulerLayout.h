#pragma once

#include "XqBase/common/String.h"

#include <functional>
#include <vector>

namespace UI {

class FreqScale;

// Where a frequency ruler puts its labels and ticks. The ruler chooses one of the six forms by its
// orientation and scale type, makes one text window per label from the result (giving it the
// rectangle and hiding it when asked), gives its alpha to the labels and redraws. The layout
// itself makes no windows: the ruler's measure function gives a label text's natural size in its
// font. UI thread only, like the scale it reads.
struct FreqRulerLabelBox {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct FreqRulerPlacedLabel {
    XqCore::Private::String name;
    XqCore::Private::String text;
    int tick = 0; // window pixel along the axis
    FreqRulerLabelBox box;
    bool hidden = false; // a hidden label still keeps its tick
};

struct FreqRulerLayoutInput {
    const FreqScale* scale = nullptr;
    // Natural width and height of a label window showing the text.
    std::function<std::pair<int, int>(const XqCore::Private::String&)> measure;
    int unitWidth = 0, unitHeight = 0; // the unit ("Hz") label's size
    int labelOffset = 0;               // the ruler's label y offset
    bool labelsBesideTicks = false;
    bool kiloLabels = false;
};

struct FreqRulerLayoutResult {
    // False when the ruler is too short for labels: it is only redrawn, nothing else changes.
    bool complete = true;
    std::vector<FreqRulerPlacedLabel> labels; // creation order, also their priority
    std::vector<int> majorTicks;
    std::vector<int> minorTicks;
    FreqRulerLabelBox unitLabel;
};

// Labels at a round step at least 45 (horizontal) or 12 (vertical, per lane) pixels apart.
FreqRulerLayoutResult LayoutLinearHorizontal(const FreqRulerLayoutInput& in);
FreqRulerLayoutResult LayoutLinearVertical(const FreqRulerLayoutInput& in);
// Fixed label tables for mel and Bark scales, finer sets only while the coarser ones fit.
FreqRulerLayoutResult LayoutPerceptualHorizontal(const FreqRulerLayoutInput& in);
FreqRulerLayoutResult LayoutPerceptualVertical(const FreqRulerLayoutInput& in);
// The same for logarithmic scales.
FreqRulerLayoutResult LayoutLogHorizontal(const FreqRulerLayoutInput& in);
FreqRulerLayoutResult LayoutLogVertical(const FreqRulerLayoutInput& in);

} // namespace UI
