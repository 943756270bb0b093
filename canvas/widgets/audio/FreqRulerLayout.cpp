/*
 * Turns a FreqScale and a text-measuring function into label boxes, hidden flags and tick pixels
 * for a frequency ruler. The two linear layouts derive a round step from the Hz covered by one
 * pixel and place its multiples. The other four share one routine driven by constant tables, which
 * adds finer label sets while there is room. Frequencies become pixels through the scale's
 * unclamped conversion, and ticks falling outside the lane are then dropped. Labels are appended
 * in order of priority, so later ones give way to those already in the result.
 */
#include "canvas/widgets/audio/FreqRulerLayout.h"

#include "canvas/widgets/audio/FreqRulerLabels.h"
#include "canvas/widgets/audio/FreqScale.h"

#include <cmath>
#include <cstdlib>

namespace UI {

using XqCore::Private::String;

namespace {

struct Lane {
    int start = 0, end = -1, width = 0;
};

// Lanes as the ruler divides them: equal widths by integer division, the gap between.
Lane LaneOf(const FreqScale& scale, int i)
{
    const int n = scale.GetLaneCount();
    Lane l;
    if (n <= 0)
        return l;
    // Must agree with FreqScale::LaneAt, because tick pixels come from the scale and are tested
    // against these bounds. With 2 lanes, an extent of 205 and a gap of 5, the width is 100 and
    // the lanes are 0 to 99 and 105 to 204.
    l.width = (scale.GetPixelExtent() - (n - 1) * scale.GetLaneGap()) / n;
    l.start = i * (scale.GetLaneGap() + l.width);
    l.end = l.start + l.width - 1;
    return l;
}

// The last pixel of the first lane, 0 without lanes.
int FirstLaneLast(const FreqScale& scale)
{
    return scale.GetLaneCount() <= 0 ? 0 : LaneOf(scale, 0).width - 1;
}

// Unclamped on purpose: a frequency outside the range lands outside the lane, where AddTick can
// reject it. Clamping would pile such ticks up on the lane's edge pixels.
int Pos(const FreqScale& s, double hz, int lane)
{
    return s.HzToPixelInt(static_cast<unsigned int>(lane), hz, false).first;
}

// Uses local pixels, which know neither lane nor reversal, so with an ascending range the result
// is positive for a < b on a reversed axis too.
double Dist(const FreqScale& s, double a, double b)
{
    return s.HzToLocalPixel(b) - s.HzToLocalPixel(a);
}

FreqRulerLabelBox Box(int x, int y, std::pair<int, int> size)
{
    return {x, y, x + size.first, y + size.second};
}

FreqRulerLabelBox UnitAt(const FreqRulerLayoutInput& in, int x, int y)
{
    return Box(x, y, {in.unitWidth, in.unitHeight});
}

bool Within(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// Both bounds are inclusive. Duplicates are kept, so a pixel may appear several times, and in both
// the major and the minor list.
void AddTick(std::vector<int>& ticks, int p, int lo, int hi)
{
    if (Within(p, lo, hi))
        ticks.push_back(p);
}

// Vertical labels sit beside their tick or centred on it.
int VerticalLabelTop(const FreqRulerLayoutInput& in, int p, int height)
{
    return in.labelsBesideTicks ? in.labelOffset + p + 3 : in.labelOffset + p - height / 2;
}

int VerticalLabelLeft(const FreqRulerLayoutInput& in)
{
    return in.labelsBesideTicks ? 10 : 6;
}

struct Table {
    std::vector<std::vector<double>> sets;
    double pairs[4][2];
    double spacing;
    std::vector<double> decades;
    // The distance in pixels from 990 to 1000 Hz that must be exceeded before minor ticks go from
    // whole multiples of the base to tenths.
    double fineThreshold;
    double minorBase;
    int minorDecades;
    bool extraMinor;
};

const Table& PerceptualHorizontalTable()
{
    static const Table t{{{100, 1000, 10000, 100000},
                          {200, 500, 2000, 5000, 20000, 50000, 200000},
                          {50, 300, 700, 3000, 7000, 30000, 70000},
                          {20, 70, 400, 600, 800, 900, 4000, 6000, 8000, 9000, 40000, 60000, 80000, 90000}},
                         {{1000, 10000}, {200, 500}, {200, 300}, {900, 1000}},
                         45,
                         {0, 1, 10, 100, 1000, 10000, 100000},
                         6,
                         100,
                         3,
                         false};
    return t;
}

const Table& LogHorizontalTable()
{
    // The 0 among the decades has no finite logarithm. FreqScale gives it a huge negative position
    // instead, so on a logarithmic scale with a positive minimum its tick is dropped.
    static const Table t{
        {{1, 10, 100, 1000, 10000, 100000},
         {20, 50, 200, 500, 2000, 5000, 20000, 50000, 200000},
         {5, 30, 70, 300, 700, 3000, 7000, 30000, 70000},
         {40, 60, 80, 90, 400, 600, 800, 900, 4000, 6000, 8000, 9000, 40000, 60000, 80000, 90000}},
        {{1000, 10000}, {200, 500}, {200, 300}, {900, 1000}},
        45,
        {0, 1, 10, 100, 1000, 10000, 100000},
        6,
        1,
        5,
        false};
    return t;
}

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read it, also when the core was loaded after that handler was set.
const std::vector<double>& kVerticalFinest = *new std::vector<double>{
    200, 400, 1200, 2500, 3500, 4000, 4500, 6000, 8000, 9000, 12000, 25000, 35000, 40000, 55000, 60000};

const Table& PerceptualVerticalTable()
{
    // The third set labels 1500 and 15000, the same places where extraMinor puts a tick in the
    // coarse series.
    static const Table t{{{100, 1000, 10000, 100000},
                          {500, 2000, 5000, 20000, 50000, 200000},
                          {300, 700, 1500, 3000, 7000, 15000, 30000, 70000},
                          kVerticalFinest},
                         {{1000, 10000}, {500, 1000}, {500, 700}, {4500, 5000}},
                         12,
                         {0, 100, 1000, 10000, 100000},
                         3,
                         100,
                         3,
                         true};
    return t;
}

const Table& LogVerticalTable()
{
    // Labels and decades reach down to 1 Hz, but minor ticks begin at 200 Hz in the coarse series
    // and at 20 Hz in the fine one, since the base stays 100.
    static const Table t{{{1, 10, 100, 1000, 10000, 100000},
                          {5, 20, 50, 500, 2000, 5000, 20000, 50000, 200000},
                          {30, 70, 300, 700, 1500, 3000, 7000, 15000, 30000, 70000},
                          kVerticalFinest},
                         {{1000, 10000}, {500, 1000}, {500, 700}, {4500, 5000}},
                         12,
                         {0, 1, 10, 100, 1000, 10000, 100000},
                         3,
                         100,
                         3,
                         true};
    return t;
}

enum class Form { PerceptualHorizontal, LogHorizontal, PerceptualVertical, LogVertical };

// Edges count as inside, so a corner that just touches another box is already treated as covered.
bool Inside(int x, int y, const FreqRulerLabelBox& b)
{
    return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
}

// Works lane by lane: first the label sets with their major ticks, then the decade ticks, then the
// minor ticks. The result is shared by all lanes, so collision tests also see labels from earlier
// lanes.
FreqRulerLayoutResult LayoutFromTable(const FreqRulerLayoutInput& in, Form form)
{
    const FreqScale& s = *in.scale;
    const bool horizontal = form == Form::PerceptualHorizontal || form == Form::LogHorizontal;
    const Table& t = form == Form::PerceptualHorizontal ? PerceptualHorizontalTable()
                     : form == Form::LogHorizontal      ? LogHorizontalTable()
                     : form == Form::PerceptualVertical ? PerceptualVerticalTable()
                                                        : LogVerticalTable();
    FreqRulerLayoutResult r;
    const int last = FirstLaneLast(s);
    // Placed before any label because the hiding tests below compare against this box. It sits at
    // the end of the first lane in both orientations.
    r.unitLabel = horizontal ? UnitAt(in, last - in.unitWidth - 1, 4) : UnitAt(in, 26, last - 13);
    const auto [lo, hi] = s.GetRange();
    for (int lane = 0; lane < s.GetLaneCount(); ++lane) {
        const Lane l = LaneOf(s, lane);
        if (l.start > l.end || l.width < (horizontal ? 4 : 2))
            continue;
        // Stops at the first set that does not fit, so a finer set never appears without the
        // coarser ones. On a logarithmic ruler from 20 to 20000 Hz with 1000 pixels, a decade
        // takes about 333: the first three pairs measure about 333, 133 and 59, all at least 45,
        // but 900 to 1000 measures 15, so the fourth set is left out.
        for (int k = 0; k < 4 && Dist(s, t.pairs[k][0], t.pairs[k][1]) >= t.spacing; ++k) {
            const std::vector<double>& set = t.sets[static_cast<std::size_t>(k)];
            for (std::size_t j = 0; j < set.size(); ++j) {
                const double f = set[j];
                if (f < lo || f > hi)
                    continue;
                const String text = FormatFrequency(static_cast<float>(f), 0, in.kiloLabels);
                const int p = Pos(s, f, lane);
                // The tick is added before any label test, so it stays even when its label is
                // hidden or dropped.
                AddTick(r.majorTicks, p, l.start, l.end);
                if (horizontal) {
                    const auto size = in.measure(text);
                    // The name uses the position within the set, not a running count, so skipped
                    // frequencies do not shift it and a given frequency keeps its name while the
                    // range scrolls.
                    FreqRulerPlacedLabel label{String("FreqRuler Scale %1 Label %2").Arg(k).Arg(int(j)), text, p,
                                               Box(p - size.first / 2, in.labelOffset + 4, size), false};
                    const int half = size.first / 2;
                    // The text needs two spare pixels on each side within the lane and must end
                    // before the unit label.
                    label.hidden = !Within(p - half - 2, l.start, l.end) || !Within(p + half + 2, l.start, l.end) ||
                                   label.box.right >= r.unitLabel.left;
                    // Visible labels need at least 5 pixels between them. Next to a box from 100
                    // to 130, a new one has to end by 95 or start at 135 or later. Hidden labels
                    // are ignored here, so they do not block finer ones.
                    for (const FreqRulerPlacedLabel& other : r.labels)
                        if (!other.hidden && other.box.left - 4 < label.box.right + 1 &&
                            label.box.left < other.box.right + 5)
                            label.hidden = true;
                    r.labels.push_back(std::move(label));
                    continue;
                }
                // Unlike the horizontal forms, a label this close to the lane's ends is not added
                // to the result at all, rather than added as hidden.
                if (p < l.start + 6 || p > l.end - 6)
                    continue;
                if (form == Form::LogVertical) {
                    bool crowded = false;
                    // Compares ticks, not boxes: a label needs more than 12 pixels to every
                    // earlier one, hidden ones included. The first set is therefore served first.
                    for (const FreqRulerPlacedLabel& other : r.labels)
                        crowded = crowded || std::abs(other.tick - p) <= 12;
                    if (crowded)
                        continue;
                }
                const auto size = in.measure(text);
                const String name = form == Form::LogVertical
                                        ? String("FreqRuler Scale %1 Label %2").Arg(k).Arg(int(j))
                                        : String("FreqRuler Ch %3 Scale %1 Label %2").Arg(k).Arg(int(j)).Arg(lane);
                FreqRulerPlacedLabel label{name, text, p,
                                           Box(VerticalLabelLeft(in), VerticalLabelTop(in, p, size.second), size),
                                           false};
                // Hides a label whose top is within its height less 4 of the unit label's top,
                // provided it also reaches past that label's left edge. At height 14, tops less
                // than 10 pixels apart collide.
                label.hidden = std::abs(label.box.top - r.unitLabel.top) < size.second - 4 &&
                               r.unitLabel.left < label.box.right;
                if (form == Form::PerceptualVertical) {
                    bool covered = false;
                    // Tests two opposite corners against the earlier boxes, hidden ones included.
                    // A covered label is dropped, not hidden.
                    for (const FreqRulerPlacedLabel& other : r.labels)
                        covered = covered || Inside(label.box.left, label.box.top, other.box) ||
                                  Inside(label.box.right, label.box.bottom, other.box);
                    if (covered)
                        continue;
                }
                r.labels.push_back(std::move(label));
            }
        }
        for (double f : t.decades)
            AddTick(r.majorTicks, Pos(s, f, lane), l.start, l.end);
        // In the fine series for base 100 the ticks are 10 Hz apart and end at 990, so the step
        // from there to 1000 stands for its tightest spacing.
        const bool fine = Dist(s, 990, 1000) > t.fineThreshold;
        for (int d = 0; d < t.minorDecades; ++d) {
            const double base = t.minorBase * std::pow(10.0, d);
            double v = 2 * base;
            // Coarse ticks are 2 to 9 times the base. Fine ones run from 0.2 to 9.9 times it in
            // tenths: for base 100 that is 20, 30 and so on up to 990.
            for (int n = 0; n < (fine ? 98 : 8); ++n, v += base)
                AddTick(r.minorTicks, Pos(s, fine ? v * 0.1 : v, lane), l.start, l.end);
            if (t.extraMinor && d >= 1)
                AddTick(r.minorTicks, Pos(s, 1.5 * base, lane), l.start, l.end);
        }
    }
    return r;
}

} // namespace

FreqRulerLayoutResult LayoutLinearHorizontal(const FreqRulerLayoutInput& in)
{
    const FreqScale& s = *in.scale;
    FreqRulerLayoutResult r;
    r.unitLabel = UnitAt(in, FirstLaneLast(s) - in.unitWidth - 1, 4);
    const int n = s.GetPixelExtent();
    // The step is measured between the last two pixels, so at least two are needed.
    if (n < 2) {
        r.complete = false;
        return r;
    }
    // The Hz covered by 45 pixels. For 0 to 20000 Hz over 1000 pixels one pixel is about 20 Hz, so
    // the span is about 900 and the step becomes 1000.
    const double span = (s.PixelToHz(0, n - 1, true) - s.PixelToHz(0, n - 2, true)) * 45;
    const FreqLabelStep step = LinearLabelStep(span);
    const auto [lo, hi] = s.GetRange();
    const FreqLabelPositions at = LinearLabelFrequencies(lo, hi, step);
    for (std::size_t j = 0; j < at.labels.size(); ++j) {
        const String text = FormatFrequency(static_cast<float>(at.labels[j]), step.decimals, in.kiloLabels);
        const int p = Pos(s, at.labels[j], 0);
        const auto size = in.measure(text);
        FreqRulerPlacedLabel label{String("FreqRuler Label %1").Arg(int(j)), text, p,
                                   Box(p - size.first / 2, in.labelOffset + 4, size), false};
        // Catches the label that may lie below the range's start as well as those running into the
        // unit label. Neighbours are not compared, since the step already spaces their ticks.
        label.hidden = label.box.left < 0 || label.box.right >= r.unitLabel.left;
        r.labels.push_back(std::move(label));
        AddTick(r.majorTicks, p, 0, n - 1);
    }
    for (double g : at.minorTicks)
        AddTick(r.minorTicks, Pos(s, g, 0), 0, n - 1);
    return r;
}

FreqRulerLayoutResult LayoutLinearVertical(const FreqRulerLayoutInput& in)
{
    const FreqScale& s = *in.scale;
    FreqRulerLayoutResult r;
    r.unitLabel = UnitAt(in, 6, 2);
    const auto [lo, hi] = s.GetRange();
    for (int lane = 0; lane < s.GetLaneCount(); ++lane) {
        const Lane l = LaneOf(s, lane);
        // A lane needs two pixels, because the span is measured between its first and second one.
        if (l.end < l.start || l.width <= 1)
            continue;
        // Frequencies fall towards the bottom; the size of the span is what counts either way.
        const double span = std::abs(s.PixelToHz(lane, l.start, true) - s.PixelToHz(lane, l.start + 1, true)) * 12;
        // With 200 pixels for 0 to 20000 Hz, 12 pixels are about 1200 Hz. The step becomes 2000,
        // which is 20 pixels, with one minor tick halfway.
        const FreqLabelStep step = LinearLabelStep(span);
        const FreqLabelPositions at = LinearLabelFrequencies(lo, hi, step);
        for (std::size_t j = 0; j < at.labels.size(); ++j) {
            const String text = FormatFrequency(static_cast<float>(at.labels[j]), step.decimals, in.kiloLabels);
            const int p = Pos(s, at.labels[j], lane);
            const auto size = in.measure(text);
            FreqRulerPlacedLabel label{String("FreqRuler Channel %1 Label %2").Arg(lane).Arg(int(j)), text, p,
                                       Box(VerticalLabelLeft(in), VerticalLabelTop(in, p, size.second), size), false};
            // The unit label's height is kept free at the top of every lane, not just the first.
            // With its bottom at 16, a label's top must be at least 17 below the lane's start.
            label.hidden = label.box.top < l.start || label.box.bottom >= l.end ||
                           label.box.top < l.start + r.unitLabel.bottom + 1;
            r.labels.push_back(std::move(label));
            AddTick(r.majorTicks, p, l.start, l.end);
        }
        for (double g : at.minorTicks)
            AddTick(r.minorTicks, Pos(s, g, lane), l.start, l.end);
    }
    return r;
}

FreqRulerLayoutResult LayoutPerceptualHorizontal(const FreqRulerLayoutInput& in)
{
    return LayoutFromTable(in, Form::PerceptualHorizontal);
}

FreqRulerLayoutResult LayoutPerceptualVertical(const FreqRulerLayoutInput& in)
{
    return LayoutFromTable(in, Form::PerceptualVertical);
}

FreqRulerLayoutResult LayoutLogHorizontal(const FreqRulerLayoutInput& in)
{
    return LayoutFromTable(in, Form::LogHorizontal);
}

FreqRulerLayoutResult LayoutLogVertical(const FreqRulerLayoutInput& in)
{
    return LayoutFromTable(in, Form::LogVertical);
}

} // namespace UI
