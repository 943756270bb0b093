#include "canvas/widgets/audio/FreqRulerLayout.h"
#include "canvas/widgets/audio/FreqScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace FreqRulerLayoutTests {

namespace {

using UI::FreqRulerLayoutInput;
using UI::FreqRulerLayoutResult;
using UI::FreqScale;

std::unique_ptr<FreqScale> MakeScale(int type, float lo, float hi, int extent, bool reversed, int lanes = 1,
                                     int gap = 0)
{
    auto s = std::make_unique<FreqScale>("f", reversed);
    s->SetLimits({0.0f, 48000.0f});
    s->SetScaleType(type);
    s->SetPixelExtent(extent);
    s->SetLaneCount(lanes);
    s->SetLaneGap(gap);
    s->SetRange({lo, hi});
    return s;
}

// 6 pixels a character; the height is the test's choice.
FreqRulerLayoutInput Input(const FreqScale& s, int height = 12)
{
    FreqRulerLayoutInput in;
    in.scale = &s;
    in.measure = [height](const XqCore::Private::String& t) {
        return std::make_pair(6 * static_cast<int>(t.StdString().size()), height);
    };
    in.unitWidth = 14;
    in.unitHeight = 12;
    return in;
}

// Window pixel of f on a lane of `width` pixels from `start`, from the warp alone.
int Pixel(double f, double lo, double hi, int width, bool logarithmic, int start = 0, bool reversed = false)
{
    const auto w = [&](double x) { return logarithmic ? std::log(x) : x; };
    const double local = (w(f) - w(lo)) / (w(hi) - w(lo)) * (width - 0.0002) - 0.4999;
    const int p = static_cast<int>(std::round(local));
    return reversed ? start + width - 1 - p : start + p;
}

std::string Text(const XqCore::Private::String& s)
{
    return s.StdString();
}

TEST(FreqRulerLayout, LinearHorizontalLabelsEveryRoundStep)
{
    const auto s = MakeScale(UI::FREQ_SCALE_LINEAR, 0, 20000, 1000, false);
    FreqRulerLayoutInput in = Input(*s);
    in.labelOffset = 3;
    in.kiloLabels = true;
    const FreqRulerLayoutResult r = UI::LayoutLinearHorizontal(in);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.unitLabel.left, 999 - 14 - 1);
    EXPECT_EQ(r.unitLabel.top, 4);
    // 45 pixels span about 900 Hz: a label each 1000 Hz, four minor ticks between.
    ASSERT_EQ(r.labels.size(), 21u);
    EXPECT_EQ(r.majorTicks.size(), 21u);
    EXPECT_EQ(r.minorTicks.size(), 80u);
    for (std::size_t j = 0; j < r.labels.size(); ++j) {
        const auto& l = r.labels[j];
        const int p = Pixel(1000.0 * j, 0, 20000, 1000, false);
        EXPECT_EQ(Text(l.name), "FreqRuler Label " + std::to_string(j));
        EXPECT_EQ(Text(l.text), j == 0 ? "0" : std::to_string(j) + "k");
        EXPECT_EQ(l.tick, p);
        EXPECT_EQ(l.box.left, p - l.box.Width() / 2);
        EXPECT_EQ(l.box.top, 7);
        // The first sticks out on the left; the last would touch the unit label.
        EXPECT_EQ(l.hidden, j == 0 || j == 20) << j;
    }
    EXPECT_EQ(r.minorTicks[0], Pixel(200, 0, 20000, 1000, false));
    EXPECT_EQ(r.minorTicks[3], Pixel(800, 0, 20000, 1000, false));

    s->SetPixelExtent(1);
    EXPECT_FALSE(UI::LayoutLinearHorizontal(in).complete);
}

TEST(FreqRulerLayout, LinearVerticalPerLaneWithAClearBandAtTheTop)
{
    // Two reversed lanes of 200 pixels with a 10 pixel gap; 0 to 100 Hz: 12 pixels span 6 Hz, a
    // step of 10 with four minor ticks.
    const auto s = MakeScale(UI::FREQ_SCALE_LINEAR, 0, 100, 410, true, 2, 10);
    FreqRulerLayoutInput in = Input(*s, 10);
    in.unitHeight = 20;
    const FreqRulerLayoutResult r = UI::LayoutLinearVertical(in);
    EXPECT_EQ(r.unitLabel.left, 6);
    EXPECT_EQ(r.unitLabel.top, 2);
    ASSERT_EQ(r.labels.size(), 22u);
    for (std::size_t n = 0; n < r.labels.size(); ++n) {
        const int lane = static_cast<int>(n / 11), j = static_cast<int>(n % 11);
        const int start = lane * 210;
        const auto& l = r.labels[n];
        const int p = Pixel(10.0 * j, 0, 100, 200, false, start, true);
        EXPECT_EQ(Text(l.name), "FreqRuler Channel " + std::to_string(lane) + " Label " + std::to_string(j));
        EXPECT_EQ(l.tick, p);
        EXPECT_EQ(l.box.left, 6);
        EXPECT_EQ(l.box.top, p - 5);
        // 100 Hz starts above the lane, 90 Hz (top 15) in the unit label's band (down to 22), 0 Hz
        // would reach the lane's last pixel.
        EXPECT_EQ(l.hidden, j == 10 || j == 9 || j == 0) << n;
        EXPECT_TRUE(std::find(r.majorTicks.begin(), r.majorTicks.end(), p) != r.majorTicks.end());
    }
    EXPECT_EQ(r.minorTicks.size(), 2u * 40u);

    in.labelsBesideTicks = true;
    const FreqRulerLayoutResult beside = UI::LayoutLinearVertical(in);
    EXPECT_EQ(beside.labels[5].box.left, 10);
    EXPECT_EQ(beside.labels[5].box.top, beside.labels[5].tick + 3);
}

TEST(FreqRulerLayout, TableSetsGrowWithRoomAndVisibleLabelsKeepApart)
{
    struct Case {
        int width;
        std::set<int> sets; // label sets that may appear
    };
    // 20 Hz to 20 kHz logarithmic: 1000 to 10000 Hz takes a third of the width, 200 to 500 Hz
    // 0.133, 200 to 300 Hz 0.0587 and 900 to 1000 Hz 0.0153.
    const Case cases[] = {{100, {}}, {200, {0}}, {500, {0, 1}}, {1000, {0, 1, 2}}, {3000, {0, 1, 2, 3}}};
    for (const Case& c : cases)
        for (int charWidth : {5, 6, 7, 9}) {
        const auto s = MakeScale(UI::FREQ_SCALE_LOG, 20, 20000, c.width, false);
        FreqRulerLayoutInput in = Input(*s);
        in.measure = [charWidth](const XqCore::Private::String& t) {
            return std::make_pair(charWidth * static_cast<int>(t.StdString().size()), 12);
        };
        const FreqRulerLayoutResult r = UI::LayoutLogHorizontal(in);
        std::set<int> seen;
        for (const auto& l : r.labels) {
            seen.insert(Text(l.name)[16] - '0');
            const double f = std::stod(Text(l.text));
            EXPECT_EQ(l.tick, Pixel(f, 20, 20000, c.width, true)) << f;
            if (l.hidden)
                continue;
            EXPECT_GE(l.tick - l.box.Width() / 2 - 2, 0) << f;
            EXPECT_LE(l.tick + l.box.Width() / 2 + 2, c.width - 1) << f;
            EXPECT_LT(l.box.right, r.unitLabel.left) << f;
            for (const auto& o : r.labels) {
                const bool apart = o.box.right + 4 < l.box.left || l.box.right + 4 < o.box.left;
                EXPECT_TRUE(&o == &l || o.hidden || apart) << f;
            }
        }
        if (c.sets.empty()) {
            // Even the coarsest set is too tight: no labels, decade ticks only.
            EXPECT_TRUE(r.labels.empty());
        } else {
            EXPECT_EQ(seen, c.sets) << c.width;
        }
        EXPECT_TRUE(std::find(r.majorTicks.begin(), r.majorTicks.end(), Pixel(1000, 20, 20000, c.width, true)) !=
                    r.majorTicks.end());
        }

    // 46 pixels wide, the 700 Hz label (pixel 514) would come 3 pixels after the 500 Hz one
    // (pixel 465): too close, it is hidden; 300 Hz keeps 5 pixels and more on both sides.
    {
        const auto s = MakeScale(UI::FREQ_SCALE_LOG, 20, 20000, 1000, false);
        FreqRulerLayoutInput in = Input(*s);
        in.kiloLabels = true;
        in.measure = [](const XqCore::Private::String& t) {
            return std::make_pair(15 * static_cast<int>(t.StdString().size()) + 1, 12);
        };
        std::map<std::string, bool> hidden;
        for (const auto& l : UI::LayoutLogHorizontal(in).labels)
            hidden[Text(l.text)] = l.hidden;
        EXPECT_EQ(hidden, (std::map<std::string, bool>{{"20", true}, {"30", false}, {"50", false}, {"70", false},
                                                       {"100", false}, {"200", false}, {"300", false}, {"500", false},
                                                       {"700", true}, {"1k", false}, {"2k", false}, {"3k", false},
                                                       {"5k", false}, {"7k", false}, {"10k", false}, {"20k", true}}));
    }

    // Coarse minor ticks below 2 pixels between 990 and 1000 Hz: 2..9 times each decade in range
    // (20-90, 200-900, 2000-9000, and 20000).
    const auto s = MakeScale(UI::FREQ_SCALE_LOG, 20, 20000, 1000, false);
    EXPECT_EQ(UI::LayoutLogHorizontal(Input(*s)).minorTicks.size(), 25u);
    // Fine ticks past 6 pixels: 0.2..9.9 times each decade.
    const auto wide = MakeScale(UI::FREQ_SCALE_LOG, 100, 1000, 2000, false);
    const FreqRulerLayoutResult fine = UI::LayoutLogHorizontal(Input(*wide));
    // 100..990 Hz by 10 from the 100 Hz decade (90) and 200..1000 Hz by 100 from the next (9).
    EXPECT_EQ(fine.minorTicks.size(), 99u);
}

TEST(FreqRulerLayout, VerticalFormsThinCloseLabelsDifferently)
{
    // 260 reversed pixels over 20 Hz to 20 kHz: an octave spans 26 pixels, so sets 0 to 2 are in
    // use and 1500 Hz (set 2) lands 10.8 pixels from 2000 Hz (set 1).
    const auto s = MakeScale(UI::FREQ_SCALE_LOG, 20, 20000, 260, true);
    auto texts = [](const FreqRulerLayoutResult& r) {
        std::set<std::string> t;
        for (const auto& l : r.labels)
            t.insert(Text(l.text));
        return t;
    };
    const FreqRulerLayoutResult logForm = UI::LayoutLogVertical(Input(*s, 8));
    EXPECT_TRUE(texts(logForm).count("2000"));
    EXPECT_FALSE(texts(logForm).count("1500"));
    for (std::size_t a = 0; a < logForm.labels.size(); ++a)
        for (std::size_t b = a + 1; b < logForm.labels.size(); ++b)
            EXPECT_GT(std::abs(logForm.labels[a].tick - logForm.labels[b].tick), 12);
    // Labels 8 high 10.8 pixels apart do not overlap: the perceptual form keeps both; 12 high they
    // do, and the later one goes.
    EXPECT_TRUE(texts(UI::LayoutPerceptualVertical(Input(*s, 8))).count("1500"));
    const FreqRulerLayoutResult tall = UI::LayoutPerceptualVertical(Input(*s, 12));
    EXPECT_TRUE(texts(tall).count("2000"));
    EXPECT_FALSE(texts(tall).count("1500"));
    for (const auto& l : tall.labels) {
        EXPECT_GE(l.tick, 6);
        EXPECT_LE(l.tick, 259 - 6);
        EXPECT_EQ(Text(l.name).rfind("FreqRuler Ch 0 Scale ", 0), 0u);
    }
    // 3000 Hz sits 15.2 pixels above 2000 Hz: 16 high, only its lower right corner falls inside.
    EXPECT_TRUE(texts(tall).count("3000"));
    EXPECT_FALSE(texts(UI::LayoutPerceptualVertical(Input(*s, 16))).count("3000"));
    EXPECT_EQ(tall.unitLabel.left, 26);
    EXPECT_EQ(tall.unitLabel.top, 259 - 13);
}

} // namespace

} // namespace FreqRulerLayoutTests
