/*
 * Feeds hand-made spectra to the curve renderer and checks the columns, points and pixels that
 * come out. Flat spectra make the expected row easy to work out from the renderer's own decibel
 * scale. Each picture goes to a new transparent Target, so a nonzero alpha means something was
 * drawn there. The renderer itself keeps state between Draw calls: the map from bins to columns is
 * built by drawing, and held differences fall from one call to the next, so the order of draws
 * matters.
 */
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/meters/SpectrumCurveRenderer.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using UI::SpectrumCurveRenderer;
using UI::SpectrumDrawSettings;
using XqCore::Private::String;

// A transparent target of the display's size and a canvas over it.
struct Target {
    // The canvas is given the buffer's raw bits and stride, so it can only be made after Resize.
    // The clip's right and bottom edges are inclusive, hence the minus one.
    explicit Target(UI::Size size) : dc(String("spectrum"))
    {
        dc.Resize(size, 1.0f);
        dc.Clear();
        const auto b = dc.GetBuffer();
        canvas = std::make_unique<UI::SpectrumCanvas>(b->bits, b->size, b->stride, 1.0f, UI::Point{0, 0},
                                                      UI::Rect{0, size.width - 1, 0, size.height - 1});
    }
    std::uint32_t Pixel(int x, int y) const
    {
        const auto b = dc.GetBuffer();
        return b->bits[y * b->stride + x];
    }
    // Both ranges include their ends; passing the same value twice checks a single column or row.
    int CountAlpha(int x0, int x1, int y0, int y1) const
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += (Pixel(x, y) >> 24) != 0;
        return n;
    }
    UI::OffscreenMemoryDrawContext dc;
    // Declared after dc, so the canvas is destroyed before the pixels it draws into.
    std::unique_ptr<UI::SpectrumCanvas> canvas;
};

// With 4097 bins for 400 columns, many bins share a column and must be merged into one point.
TEST(SpectrumCurveRenderer, DenseSpectraBecomeOnePointPerColumn)
{
    SpectrumCurveRenderer renderer(48000.0f, 0, {400, 200});
    std::vector<float> spectrum(4097, 0.01f);
    Target target({400, 200});
    renderer.Draw(*target.canvas, spectrum, SpectrumDrawSettings{}, {}, {});
    // At most three points more than there are columns.
    EXPECT_LE(renderer.GetCurvePoints().size(), 403u);
    EXPECT_GT(renderer.GetCurvePoints().size(), 300u);
    // Below 20 Hz no column, at or above 20 kHz the column just past the display.
    const std::vector<int>& columns = renderer.GetBinColumns();
    // Bins lie 24000 / 4097, about 5.86 Hz, apart. Bin 3 at 17.6 Hz gets -1 and bin 4 at 23.4 Hz
    // the first real column; bin 3414 at 19999 Hz is still inside and bin 3415 at 20005 Hz gets
    // 400.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const float f = static_cast<float>(i) / 4097.0f * 24000.0f;
        if (f < 20.0f)
            ASSERT_EQ(columns[i], -1) << i;
        else if (f >= 20000.0f)
            ASSERT_EQ(columns[i], 400) << i;
        else
            ASSERT_TRUE(columns[i] >= 0 && columns[i] < 400) << i;
    }
    // -40 dB on the own scale of -90..0 dB over 200 rows.
    const float y = static_cast<float>(renderer.GetMagScale()->DbToPixel(-40.0, false)) + 0.5f;
    for (const UI::PointF& p : renderer.GetCurvePoints())
        EXPECT_NEAR(p.y, y, 1e-3);
}

TEST(SpectrumCurveRenderer, OnlyWhatIsVisibleIsDrawn)
{
    SpectrumCurveRenderer renderer(48000.0f, 0, {200, 100});
    std::vector<float> spectrum(1025, 0.001f); // -60 dB: row 100 x 60 / 90 from the top
    SpectrumDrawSettings outline;
    outline.lineColor = 0xFFFF0000u;
    Target a({200, 100});
    renderer.Draw(*a.canvas, spectrum, outline, {}, {});
    // About row 67. The checks below leave a few rows of slack for the line's width and
    // antialiasing.
    const int row = static_cast<int>(std::lround(renderer.GetMagScale()->DbToPixel(-60.0, false)));
    EXPECT_GT(a.CountAlpha(100, 100, row - 1, row + 1), 0);
    EXPECT_EQ(a.CountAlpha(0, 199, row + 4, 99), 0);  // nothing below the line
    EXPECT_EQ(a.CountAlpha(0, 199, 0, row - 4), 0);   // nor above it

    // Keeps the outline and adds a fill, so row 95, well below the line, must now be opaque green.
    SpectrumDrawSettings filled = outline;
    filled.fillColor = 0xFF00FF00u;
    Target b({200, 100});
    renderer.Draw(*b.canvas, spectrum, filled, {}, {});
    EXPECT_EQ(b.Pixel(100, 95) & 0xFFFFFFFFu, 0xFF00FF00u);
    EXPECT_EQ(b.CountAlpha(0, 199, 0, row - 4), 0);

    SpectrumDrawSettings mirroredBetween = filled;
    // Fill mode 1 together with mirroring must leave the target empty, outline included.
    mirroredBetween.fillMode = 1;
    mirroredBetween.mirrored = true;
    Target c({200, 100});
    renderer.Draw(*c.canvas, spectrum, mirroredBetween, {}, {});
    EXPECT_EQ(c.CountAlpha(0, 199, 0, 99), 0);
}

// The colour's alpha is scaled by where the difference lies in its range, while the red, green and
// blue parts stay as set.
TEST(SpectrumCurveRenderer, DifferenceColours)
{
    SpectrumDrawSettings s;
    s.differenceColor = 0x80FF0000u;
    s.negativeDifferenceColor = 0xC00000FFu;
    const struct {
        value_range<float> positive;
        value_range<float> negative;
        float dB;
        std::uint32_t colour;
    } cases[] = {
        {{0, 12}, {-12, 0}, 6.0f, 0x40FF0000u},   // half of 0x80
        {{0, 12}, {-12, 0}, 20.0f, 0x80FF0000u},  // clamped to the top
        {{0, 12}, {-12, 0}, -3.0f, 0x300000FFu},  // 0xC0 + (9 / 12) x (0 - 0xC0)
        {{0, 12}, {-12, 0}, 0.0f, 0x000000FFu},   // zero is negative
        {{5, 5}, {-4, -4}, 3.0f, 0x00FF0000u},    // equal ends: no alpha above zero
        {{5, 5}, {-4, -4}, -9.0f, 0xC00000FFu},   // the full negative alpha below
    };
    for (const auto& c : cases) {
        // Only the ranges change from case to case. The method is static and takes everything else
        // from s, so no renderer is needed.
        s.differenceRange = c.positive;
        s.negativeDifferenceRange = c.negative;
        EXPECT_EQ(SpectrumCurveRenderer::DifferenceColor(c.dB, s), c.colour) << c.dB;
    }
}

TEST(SpectrumCurveRenderer, BandsFillFromTheirLevelDown)
{
    SpectrumCurveRenderer renderer(48000.0f, 0, {300, 90});
    // The type is set before drawing, because the column map checked below has to follow the
    // bands.
    renderer.SetSpectrumType(3); // full octaves: 11 band positions, 10 bands
    std::vector<float> bands(11, 0.0f);
    bands[5] = 0.1f; // -20 dB
    SpectrumDrawSettings s;
    s.fillColor = 0xFF0000FFu;
    // Fill and line share one colour, so the pixel checks hold whichever of them covers a pixel.
    s.lineColor = 0xFF0000FFu;
    Target t({300, 90});
    renderer.Draw(*t.canvas, bands, s, {}, {});
    const std::vector<int>& columns = renderer.GetBinColumns();
    ASSERT_EQ(columns.size(), 11u);
    // Halfway between the first column of band 5 and the last one before band 6, away from both
    // edges.
    const int mid = (columns[5] + columns[6] - 1) / 2;
    // About row 20, as -20 dB is 20 / 90 of the way down 90 rows. Pixels are tested three rows to
    // either side, and at the bottom row to show the fill reaches it.
    const int top = static_cast<int>(renderer.GetMagScale()->DbToPixel(-20.0, false));
    EXPECT_EQ(t.Pixel(mid, top + 3), 0xFF0000FFu);
    EXPECT_EQ(t.Pixel(mid, top - 3) >> 24, 0u);
    EXPECT_EQ(t.Pixel(mid, 89), 0xFF0000FFu);
}

TEST(SpectrumCurveRenderer, DifferencesTintTheFillAndPositiveOnesFadeSlowly)
{
    SpectrumCurveRenderer renderer(48000.0f, 0, {200, 100});
    std::vector<float> spectrum(1025, 0.1f); // -20 dB
    std::vector<float> difference(1025, 0.0f);
    // The reference is taken before the map exists; the warm-up draw fills the same vector, and
    // only then is it read.
    const std::vector<int>& columns = renderer.GetBinColumns();
    SpectrumDrawSettings s;
    s.lineColor = 0;
    s.differenceColor = 0xFFFF0000u;
    s.negativeDifferenceColor = 0xFF0000FFu;
    Target warmup({200, 100});
    renderer.Draw(*warmup.canvas, spectrum, s, difference, {}); // builds the column map
    // Bins in the left 100 columns get +12 dB. All others get -12 dB, including those without a
    // visible column.
    for (std::size_t k = 0; k < difference.size(); ++k)
        difference[k] = columns[k] >= 0 && columns[k] < 100 ? 12.0f : -12.0f;
    Target both({200, 100});
    renderer.Draw(*both.canvas, spectrum, s, difference, {});
    EXPECT_EQ(both.Pixel(30, 80), 0xFFFF0000u);  // left: the full positive tint
    EXPECT_EQ(both.Pixel(170, 80), 0xFF0000FFu); // right: the full negative tint
    EXPECT_EQ(both.Pixel(30, 10) >> 24, 0u);     // nothing above the curve

    // Without a negative colour positive differences are held and fall 0.24837 dB a frame.
    s.negativeDifferenceColor = 0;
    // This frame sets the held value to +12 dB on the left, from which the next one falls.
    Target first({200, 100});
    renderer.Draw(*first.canvas, spectrum, s, difference, {});
    // The input drops to -12 dB everywhere, so any tint left on the left side comes from the held
    // value alone.
    std::fill(difference.begin(), difference.end(), -12.0f);
    Target held({200, 100});
    renderer.Draw(*held.canvas, spectrum, s, difference, {});
    // (12 - 0.24837) / 12 of full alpha.
    EXPECT_NEAR(static_cast<int>(held.Pixel(30, 80) >> 24), 250, 1);
    // The right side was never positive and now has no negative colour, so nothing is painted
    // there.
    EXPECT_EQ(held.Pixel(170, 80) >> 24, 0u);
}

TEST(SpectrumCurveRenderer, PeakHoldIsItsOwnCurve)
{
    SpectrumCurveRenderer renderer(48000.0f, 0, {200, 90});
    std::vector<float> spectrum(1025, 0.01f);  // -40 dB
    std::vector<float> peaks(1025, 0.1f);      // -20 dB
    SpectrumDrawSettings s;
    // The zero alpha hides the spectrum's own line, leaving the peak curve as the only thing that
    // can show.
    s.lineColor = 0;
    s.drawPeakHold = true;
    s.peakHoldColor = 0xFF00FF00u;
    Target t({200, 90});
    renderer.Draw(*t.canvas, spectrum, s, {}, peaks);
    // About row 20, while the spectrum at -40 dB would lie near row 40, inside the area that must
    // stay empty.
    const int row = static_cast<int>(renderer.GetMagScale()->DbToPixel(-20.0, false) + 0.5);
    EXPECT_GT(t.CountAlpha(100, 100, row - 1, row + 1), 0);
    EXPECT_EQ(t.CountAlpha(0, 199, row + 4, 89), 0); // the spectrum itself has no visible colour
}

} // namespace
