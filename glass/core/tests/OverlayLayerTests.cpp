/*
 * Checks the colour arithmetic of a translucent layer from the Glass drawing kit down to the
 * pixels of the software compositor. A fake host hands the compositor to a 40 x 40 frame, whose
 * root window has a flat colour and carries one overlay pane. After two updates the frame's buffer
 * goes to a raw file, and a Python script computes the expected image independently and prints the
 * largest channel difference.
 */
#include "canvas/core/OverlayWindow.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/native/VeruzorAruzovFallbackImpl.h"
#include "glass/draw/DrawContext.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using XqCore::Private::String;

// Both overrides follow the one pointer, so the host reports no renderer until a test sets it. The
// pointer is not owned.
class RenderedHost : public CanvasTest::FakeHost {
public:
    VeruzorAruzov::VeruzorAruzovInterface* GetAnimationRenderer() const override { return renderer; }
    bool HasAnimationRenderer() const override { return renderer != nullptr; }
    VeruzorAruzov::VeruzorAruzovInterface* renderer = nullptr;
};

// A layer that paints a pane of one colour through the Glass drawing kit.
class GlassPane : public UI::OverlayWindow {
public:
    GlassPane(UI::Frame* frame, UI::Window* parent, Glass::Color colour)
        : OverlayWindow(frame, parent, String("pane"), Layered), m_colour(colour)
    {
        SetGeometry(10, 10, 20, 20);
    }
    // Drawing uses the layer's own coordinates: the fill starts at 0,0 although the geometry puts
    // the layer at 10,10 in the frame. It therefore covers frame pixels 10 to 29 both ways, the
    // block the script fills.
    void DrawLayer(UI::DrawContext& dc) override
    {
        Vuzizi::DrawContext glass(dc);
        glass.fillColor = m_colour;
        glass.FillRect({0.0f, 0.0f, 20.0f, 20.0f});
    }

private:
    Glass::Color m_colour;
};

// A half-transparent Glass pane in a layer of the software compositor, over a window of a known
// colour: the frame's pixels are the straight colour blended over the background at the pane's
// alpha, not the colour multiplied by alpha twice.
TEST(GlassOverlayLayer, BlendsItsStraightColourOverTheFrameOnce)
{
    struct Case {
        int r, g, b;
        float alpha;
        std::uint32_t background;
    };
    // Example for the second case's red: 250 * 0.3 + 16 * 0.7 = 86.2. With alpha applied twice it
    // would be 250 * 0.09 + 11.2 = 33.7.
    for (const Case& c : {Case{19, 22, 26, 0.6f, 0xFF5A7890u}, Case{250, 120, 10, 0.3f, 0xFF102030u},
                          Case{200, 200, 255, 0.85f, 0xFFE0E0E0u}}) {
        UI::Canvas canvas;
        RenderedHost host;
        UI::OffscreenMemoryDrawContext back{"frame"};
        back.Resize({40, 40}, 1.0f);
        // The compositor is given the address of back and the frame is declared last, so
        // destruction runs frame, compositor, back, and neither user outlasts what it was given.
        UI::Native::VeruzorAruzovFallbackImpl compositor(30.0f, &back, nullptr);
        host.renderer = &compositor;
        UI::Frame frame{&canvas};
        CanvasTest::AttachFrame(frame, host, &back, {0, 39, 0, 39});
        frame.EnablePainting();
        auto* root = new CanvasTest::TestWindow(&frame, nullptr, "root", {0, 39, 0, 39}, c.background);
        new GlassPane(&frame, root, Glass::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.alpha));
        frame.ProcessUpdate(true);
        // Without a host window the compositor cannot ask for the background under the new layer.
        frame.InvalidateRect(nullptr, {0, 39, 0, 39}, true);
        frame.ProcessUpdate(true);

        const UI::Native::DIBSection& b = *back.GetBuffer();
        const std::string raw = ::testing::TempDir() + "glass-overlay-" + std::to_string(c.r) + ".raw";
        {
            // The inner scope closes the stream, which flushes the file before Python opens it.
            // Rows are written one at a time because the stride, counted in pixels, may be larger
            // than the width, while the script expects exactly 40 x 40 values.
            std::ofstream out(raw, std::ios::binary);
            for (int y = 0; y < 40; ++y)
                out.write(reinterpret_cast<const char*>(b.bits + y * b.stride), 40 * 4);
        }
        const auto result = XqTest::RunPython(R"(
import sys, numpy as np
p = np.fromfile(sys.argv[1], dtype='<u4').reshape(40, 40)
rgb = np.stack([(p >> 16) & 255, (p >> 8) & 255, p & 255], -1).astype(float)
colour = np.array([float(v) for v in sys.argv[2:5]])
alpha = float(sys.argv[5])
bg = int(sys.argv[6], 16)
ground = np.array([(bg >> 16) & 255, (bg >> 8) & 255, bg & 255], float)
want = np.zeros_like(rgb) + ground
want[10:30, 10:30] = colour * alpha + ground * (1 - alpha)
print(round(float(np.abs(rgb - want).max()), 3))
)",
                                              {raw, std::to_string(c.r), std::to_string(c.g), std::to_string(c.b),
                                               std::to_string(c.alpha), fmt::format("{:08X}", c.background)});
        // Stop here on a failed script: its output would hold no number and std::stod would throw.
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The limit leaves room for rounding to 8 bits but not for a second multiplication: the
        // first case's red should be 47.4 and would come out near 42.8.
        EXPECT_LE(std::stod(result.out), 1.5) << c.r << "," << c.g << "," << c.b << " at " << c.alpha;
    }
}

} // namespace
