#include "canvas/native/PlatformWindowPresenter.h"

#include "canvas/draw/DIBSection.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

namespace {

using UI::Point;
using UI::Rect;

// The exact area mean of the surface pixels under each window pixel, per channel, in float64.
const char* const kOracle = R"(
import sys, numpy as np
lines = sys.stdin.read().splitlines()
w, h = map(int, lines[0].split())
ratio = float(lines[1])
ox, oy = map(int, lines[2].split())
left, right, top, bottom = map(int, lines[3].split())
px = np.array(lines[4].split(), dtype=np.uint64).reshape(h, w)
ch = np.stack([(px >> s) & 255 for s in (0, 8, 16, 24)], axis=-1).astype(np.float64)
def weights(d, origin, extent):
    start, end = d / ratio - origin, (d + 1) / ratio - origin
    i = np.arange(extent)
    return np.clip(np.minimum(end, i + 1) - np.maximum(start, i), 0, None)
out = []
for y in range(top, bottom + 1):
    wy = weights(y, oy, h)
    for x in range(left, right + 1):
        wx = weights(x, ox, w)
        wt = np.outer(wy, wx)
        total = wt.sum()
        if total <= 0:
            out.append(0); continue
        mean = (ch * wt[:, :, None]).sum(axis=(0, 1)) / total
        c = np.floor(mean + 0.5).astype(np.int64)
        out.append(int(c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24))
print(' '.join(map(str, out)))
)";

// Window pixels of surfaces drawn at a rounded scale, at the scales hosts give (100 and 144 DPI
// over a surface at 2, 72 DPI over one at 1), from the surface's corner and from inside it (a
// partial present), over random pixels: each within one level per channel of the exact mean.
TEST(PlatformWindowPresenter, ResamplingMatchesTheAreaMeanWithinALevel)
{
    struct Case {
        float ratio;
        Point origin;
        Rect window;
    };
    const int w = 61, h = 37;
    const Case cases[] = {
        {100.0f / 192.0f, {0, 0}, {0, 31, 0, 19}},   // the whole surface and past its edges
        {100.0f / 192.0f, {-23, -9}, {0, 12, 0, 9}}, // a present of the inside
        {0.75f, {-7, -5}, {3, 30, 2, 21}},
        {0.75f, {0, 0}, {0, 46, 0, 28}},
    };
    std::mt19937 random(3);
    UI::Native::DIBSection surface({w, h}, 2.0f);
    ASSERT_NE(surface.bits, nullptr);
    for (int i = 0; i < w * h; ++i) {
        // Runs of equal pixels between random ones, so that both smooth areas and edges occur.
        surface.bits[i] = (i % 7 < 3 && i > 0) ? surface.bits[i - 1] : static_cast<std::uint32_t>(random());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << " origin " << c.origin.x << "," << c.origin.y);
        const int ow = c.window.Width(), oh = c.window.Height();
        std::vector<std::uint32_t> out(static_cast<std::size_t>(ow) * oh + 3, 0xDEADBEEFu);
        UI::Native::ResampleToWindow(surface, c.ratio, c.origin, c.window, out.data(), ow);
        std::ostringstream input;
        input.precision(17);
        input << w << " " << h << "\n"
              << static_cast<double>(c.ratio) << "\n"
              << c.origin.x << " " << c.origin.y << "\n"
              << c.window.left << " " << c.window.right << " " << c.window.top << " " << c.window.bottom << "\n";
        for (int i = 0; i < w * h; ++i)
            input << surface.bits[i] << " ";
        input << "\n";
        const XqTest::PythonResult r = XqTest::RunPython(kOracle, {}, input.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream expected(r.out);
        int off = 0;
        for (int i = 0; i < ow * oh; ++i) {
            std::uint64_t want = 0;
            expected >> want;
            for (int s = 0; s < 32; s += 8) {
                const int got = static_cast<int>((out[static_cast<std::size_t>(i)] >> s) & 0xFFu);
                const int exact = static_cast<int>((want >> s) & 0xFFu);
                if (std::abs(got - exact) > 1 && off++ < 5)
                    ADD_FAILURE() << "window pixel " << c.window.left + i % ow << "," << c.window.top + i / ow
                                  << " channel " << s / 8 << ": " << got << ", exact " << exact;
            }
        }
        EXPECT_EQ(off, 0);
        // Nothing past the rectangle is written.
        EXPECT_EQ(out[static_cast<std::size_t>(ow) * oh], 0xDEADBEEFu);
    }
}

} // namespace
