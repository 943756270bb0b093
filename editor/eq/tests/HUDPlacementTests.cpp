/*
 * Checks the gaps, placement code and position of a heads-up display against a second
 * implementation in Python, embedded as text. The C++ side computes the gaps once per case, then
 * walks a path of anchors, feeding each chosen code back as the starting code of the next step
 * because the thresholds depend on it. The model walks the same path and prints one line per
 * anchor, so the two are compared in step. Two smaller tests pin the switching thresholds and the
 * update of a real view.
 */
#include "editor/eq/HUDPlacement.h"

#include "editor/eqcontrol/tests/BuiltInEqualizerFixture.h"
#include "editor/rodedo/EQBandController.h"
#include "glass/core/Flex.h"
#include "glass/core/View.h"
#include "glass/style/FloatScale.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

namespace HUDPlacementTest {

using UI::HUDPlacement;

// Builds a style whose unset entries stay zero. Without a band it gives gaps of 8 + 12 = 20 across
// and 8 + 10 = 18 down, the numbers behind the thresholds in the tests below.
HUDPlacement::Style TestStyle()
{
    HUDPlacement::Style s{};
    s[0] = 10, s[2] = 10, s[4] = 4, s[5] = 5, s[6] = 5, s[7] = 5, s[8] = 5, s[9] = 8, s[10] = 12, s[11] = 10;
    s[12] = 20, s[13] = 60, s[14] = 6, s[15] = 30, s[16] = 10, s[20] = 15;
    return s;
}

// The placement written out again from its description, run over the same path of anchors.
const char* const kModel = R"(
import sys
def clamp(v, lo, hi): return min(max(v, lo), hi)
lines = sys.stdin.read().splitlines()
S = [float(x) for x in lines[0].split()]
cw, ch, bw, bh, rx, ry, qn, qdisabled, variant = [float(x) for x in lines[1].split()]
gx, gy = S[9] + S[10], S[9] + S[11]
if not qdisabled:
    span = 0.0 if S[13] < S[12] else S[13] - S[12]
    gx = max(gx, S[12] + (1 - qn) * span + S[14] + S[9])
def base(c): return c - 6 if 7 <= c <= 12 else c
def ramp(v, lo, hi): return S[9] if lo == hi else S[9] * (1 - (clamp(v, lo, hi) - lo) / (hi - lo))
code = 1
print('G', gx, gy)
for line in lines[2:]:
    x, y = [float(v) for v in line.split()]
    b = base(code)
    top = S[5] + bh + gy - (0 if b in (2, 3) else S[9] + S[4])
    bottom = ch - (bh + S[7] + gy) + (0 if b in (5, 6) else S[9] + S[4])
    upper = S[15] + ry + gy - (S[9] + S[16] if b in (4, 5, 6) else 0)
    side = (S[6] + bw + gx - S[4]) if b in (2, 5) else (cw - (bw + S[8] + gx) + S[9] + S[4]) if b in (3, 6) else rx
    if top > y: nb = 3 if side > x else 2
    elif bottom < y: nb = 6 if side > x else 5
    else: nb = 1 if upper > y else 4
    code = nb + (6 if variant else 0)
    b = nb
    px, py = x - S[0], y - S[2]
    if b in (1, 4): px -= bw / 2
    elif b in (2, 5): px -= gx + bw
    else: px += gx
    py += -(gy + bh) if b in (1, 2, 3) else gy
    if variant:
        if b in (2, 3): py -= S[20]
        if b in (5, 6): py += S[20]
    a = S[9] + S[4]
    done = False
    if b in (1, 2, 3):
        hi = bh + gy + S[5]; py += ramp(y, hi - a, hi)
        if b == 1:
            H = S[15] + gy; t = clamp(H + ry - y, 0, H)
            py -= (S[15] + S[16]) * (1 - t / H) if H else S[15] + S[16]
            done = True
    else:
        hi = bh + gy + S[7]; py -= ramp(ch - y, hi - a, hi)
    if not done:
        if b in (3, 6): hi = gx + bw + S[8]; px -= ramp(cw - x, hi - a, hi)
        if b in (2, 5): hi = gx + bw + S[6]; px += ramp(x, hi - a, hi)
    if cw > S[6] + S[8] - 2 * S[4] + bw: px = min(max(px, S[6] - S[4] - S[0]), cw - S[8] + S[4] - bw - S[0])
    if ch > S[5] + S[7] - 2 * S[4] + bh: py = min(max(py, S[5] - S[4] - S[2]), ch - S[7] + S[4] - bh - S[2])
    print('P', code, px, py)
)";

// Over a snaking path of anchors across the container (so that each step starts from the code the
// last one left), with low and high Q, a disabled Q and both forms: the same gaps, codes and
// positions as the model, every position inside the clamp.
TEST(HUDPlacementThreaded, AgreesWithAModelOfItsRulesOverAPathOfAnchors)
{
    EqControlTest::BuiltInEqualizer instance;
    Rodedo::EQBandController& band = *instance.controller->GetFirstEQController()->GetBand(0);
    const value_range<float> qRange = band.GetQRange();
    ASSERT_LT(qRange.min, qRange.max);
    const HUDPlacement::Style s = TestStyle();
    struct Case {
        float q;
        bool disabled;
        bool variant;
        // A container too low for the display leaves its vertical position unclamped.
        float height = 300.0f;
    };
    // The last case is 100 high, which is not above the 5 + 5 - 2 * 4 + 100 = 102 that the
    // vertical clamp needs, so only there is the vertical position left unclamped.
    const Case cases[] = {{qRange.min, false, false}, {qRange.max, false, false}, {qRange.min, false, true},
                          {1.0f, true, false},        {qRange.max, false, true},  {qRange.min, false, true, 100.0f}};
    for (const Case& c : cases) {
        band.GetOptions().shape->SetValue(0);
        band.SetQ(c.q);
        HUDPlacement r;
        r.container = {600.0f, c.height};
        r.box = {233.0f, 100.0f};
        r.reference = {300.0f, 120.0f};
        r.style = s;
        r.variant = c.variant;
        std::tie(r.gapX, r.gapY) = UI::ComputeHUDGaps(c.disabled ? nullptr : &band, s);
        // Q is normalized here from the value the band reports, not the one requested, so the
        // model need not repeat the scale.
        const float qn = std::clamp(Glass::FloatScale::ExpScale(10.0f).ToNormalized(band.GetQ(), qRange), 0.0f, 1.0f);
        std::string input;
        for (const float v : s)
            input += fmt::format("{} ", v);
        // Nine significant digits carry a float through text unchanged, and the booleans become 1
        // or 0 because the model parses each field as a number.
        input += fmt::format("\n{} {} {} {} {} {} {:.9g} {} {}\n", r.container.width, r.container.height, r.box.width,
                             r.box.height, r.reference.x, r.reference.y, qn, c.disabled ? 1 : 0, c.variant ? 1 : 0);
        std::vector<HUDPlacement::Point> path;
        for (int row = 0; row <= 30; ++row)
            for (int k = 0; k <= 30; ++k) {
                // Odd rows run from right to left, so consecutive anchors stay neighbours: row 0
                // ends at x = 600 and row 1 starts there.
                const int col = row % 2 ? 30 - k : k;
                path.push_back({col * 20.0f, row * c.height / 30.0f});
            }
        for (const auto& p : path)
            input += fmt::format("{} {}\n", p.x, p.y);
        const XqTest::PythonResult model = XqTest::RunPython(kModel, {}, input);
        ASSERT_EQ(model.exitCode, 0) << model.err;
        std::istringstream out(model.out);
        std::string word;
        float gx = 0, gy = 0;
        out >> word >> gx >> gy;
        EXPECT_NEAR(r.gapX, gx, 1e-4f);
        EXPECT_NEAR(r.gapY, gy, 1e-4f);
        // The model also starts from code 1. Both sides must agree on this, as the first choice
        // already depends on the previous code.
        r.placement = 1;
        int flips = 0;
        for (const auto& p : path) {
            r.anchor = p;
            const unsigned int code = UI::ChooseHUDPlacement(r);
            const HUDPlacement::Point at = UI::ComputeHUDPosition(r, code);
            flips += code != r.placement;
            r.placement = code;
            unsigned int want = 0;
            float wx = 0, wy = 0;
            out >> word >> want >> wx >> wy;
            const std::string where = fmt::format("anchor {} {} q {} variant {}", p.x, p.y, c.q, c.variant);
            // A wrong code ends the test, because it would be the starting point of the next step
            // and later differences would mean little.
            ASSERT_EQ(code, want) << where;
            EXPECT_NEAR(at.x, wx, 1e-3f) << where;
            EXPECT_NEAR(at.y, wy, 1e-3f) << where;
            EXPECT_EQ(code >= 7, c.variant) << where;
            EXPECT_GE(at.x, s[6] - s[4] - s[0]) << where;
            EXPECT_LE(at.x, 600.0f - s[8] + s[4] - 233.0f - s[0]) << where;
            if (c.height > s[5] + s[7] - 2.0f * s[4] + 100.0f) {
                EXPECT_GE(at.y, s[5] - s[4] - s[2]) << where;
                EXPECT_LE(at.y, c.height - s[7] + s[4] - 100.0f - s[2]) << where;
            }
        }
        // Guards against a path that hardly changes code, which would leave the dependence on the
        // previous code almost untested.
        EXPECT_GT(flips, 10);
    }

    // A lower Q moves side placements further out; a disabled Q keeps the base gap.
    band.SetQ(qRange.min);
    // By the model's formula the horizontal gap is 20 + (1 - q) * 40 + 6 + 8, with q normalized:
    // 74 at q = 0 and 34 at q = 1, against 20 without a band.
    const float low = UI::ComputeHUDGaps(&band, s).first;
    band.SetQ(qRange.max);
    const float high = UI::ComputeHUDGaps(&band, s).first;
    EXPECT_GT(low, high);
    EXPECT_EQ(UI::ComputeHUDGaps(nullptr, s).first, s[9] + s[10]);
}

// Hysteresis: from code 1 the display flips to a side placement inside the top band, and back
// only S9 + S4 further down.
TEST(HUDPlacementThreaded, FlipsBackOnlyPastTheHysteresis)
{
    HUDPlacement r;
    r.container = {600.0f, 300.0f};
    r.box = {233.0f, 100.0f};
    // A reference height of 0 puts the limit for code 1 at 30 + 0 + 18 = 48, well above the
    // anchors used here, so code 1 is not chosen again.
    r.reference = {300.0f, 0.0f};
    r.style = TestStyle();
    std::tie(r.gapX, r.gapY) = UI::ComputeHUDGaps(nullptr, r.style);
    const float top = r.style[5] + r.box.height + r.gapY; // 123
    r.placement = 1;
    // From code 1 the limit is 123 - (8 + 4) = 111. An anchor at 112 is past it and gives code 4,
    // while 110 falls short and gives code 3, as the reference at x = 300 lies right of the anchor
    // at 100.
    r.anchor = {100.0f, top - (r.style[9] + r.style[4]) + 1.0f};
    EXPECT_EQ(UI::ChooseHUDPlacement(r), 4u) << "inside the allowance from code 1";
    r.anchor.y = top - (r.style[9] + r.style[4]) - 1.0f;
    r.placement = UI::ChooseHUDPlacement(r);
    EXPECT_EQ(r.placement, 3u);
    // Code 3 uses the full limit of 123, so 122 keeps it and 124 lets it go.
    r.anchor.y = top - 1.0f;
    EXPECT_EQ(UI::ChooseHUDPlacement(r), 3u) << "still within the band of code 3";
    r.anchor.y = top + 1.0f;
    EXPECT_EQ(UI::ChooseHUDPlacement(r), 4u);
}

// The update writes the code and the display's left and top; a container that has gone moves
// nothing.
TEST(HUDPlacementThreaded, TheUpdateSetsTheDisplaysPositionAndNeedsItsContainer)
{
    auto container = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 600, 300));
    auto hud = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 233, 100));
    container->AddChild(hud);
    unsigned int code = 1;
    ASSERT_TRUE(UI::PlaceEqualizerHUD(code, *hud, TestStyle(), nullptr, {300.0f, 200.0f}, {300.0f, 120.0f},
                                      container, {233.0f, 100.0f}, false));
    container->LayoutIfNeeded();
    HUDPlacement r;
    r.placement = 1;
    r.anchor = {300.0f, 200.0f};
    r.reference = {300.0f, 120.0f};
    r.container = {600.0f, 300.0f};
    r.box = {233.0f, 100.0f};
    r.style = TestStyle();
    std::tie(r.gapX, r.gapY) = UI::ComputeHUDGaps(nullptr, r.style);
    // Near the bottom edge a side placement (code 5, below and to the left) takes over, slid and
    // clamped inside the container.
    EXPECT_EQ(code, UI::ChooseHUDPlacement(r));
    EXPECT_EQ(code, 5u);
    const HUDPlacement::Point want = UI::ComputeHUDPosition(r, code);
    // The frame is compared after the display is made absolute and laid out again. By the model's
    // rules it lands at (37, 189): the top starts at 208, slides by 8 to 200 and is clamped to
    // 189.
    hud->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
    container->SetNeedsLayout();
    container->LayoutIfNeeded();
    EXPECT_FLOAT_EQ(hud->GetFrame().X(), want.x);
    EXPECT_FLOAT_EQ(hud->GetFrame().Y(), want.y);

    std::weak_ptr<Glass::View> gone;
    {
        auto temporary = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 10, 10));
        gone = temporary;
    }
    code = 1;
    // The variant form would have stored a code from 7 to 12, so an unchanged 1 shows that no
    // placement was written.
    EXPECT_FALSE(UI::PlaceEqualizerHUD(code, *hud, TestStyle(), nullptr, {0, 0}, {0, 0}, gone, {233, 100}, true));
    EXPECT_EQ(code, 1u);
}

} // namespace HUDPlacementTest
