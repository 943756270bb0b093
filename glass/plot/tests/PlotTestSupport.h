#pragma once

#include "canvas/core/Window.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "glass/core/View.h"
#include "glass/draw/DrawContext.h"
#include "glass/core/tests/SilentDrawContext.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Helpers of the plot tests: a view drawn alone into memory, an oracle's numbers by line, and
// scipy's responses of second-order sections on a frequency grid.
namespace PlotTest {

using SilentDrawContext = GlassTest::SilentDrawContext;

// The view's premultiplied pixels, row by row, drawn at the scale into a target of its size.
inline std::vector<std::uint32_t> Pixels(Glass::View& view, float scale)
{
    UI::BaseMemoryDrawContext target{XqCore::Private::String("plot")};
    target.Resize({static_cast<int>(view.GetBounds().Width()), static_cast<int>(view.GetBounds().Height())},
                  scale);
    UI::DrawWindow(target, view.GetBackingView());
    const UI::Native::DIBSection& b = *target.GetBuffer();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < b.size.height; ++y)
        for (int x = 0; x < b.size.width; ++x)
            pixels.push_back(b.bits[y * b.stride + x]);
    return pixels;
}

// The numbers of every line the script prints; each line starts with a word of its own that is
// skipped, so that an empty list keeps its line.
inline std::vector<std::vector<double>> NumberRows(const std::string& script, const std::string& input,
                                                   const std::vector<std::string>& args = {})
{
    const XqTest::PythonResult r = XqTest::RunPython(script, args, input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::vector<double>> rows;
    for (const std::string& line : XqTest::OutputLines(r.out)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        rows.emplace_back();
        for (double v; in >> v;)
            rows.back().push_back(v);
    }
    return rows;
}

// The frequency axis of a spectrum pane: logarithmic from 20 Hz to 20 kHz over `pixels` in one lane.
inline void SetUpFrequencyScale(UI::FreqScale& scale, int pixels, float sampleRate = 48000.0f)
{
    scale.SetLimits({0.0f, sampleRate});
    scale.SetScaleType(UI::FREQ_SCALE_LOG);
    scale.SetPixelExtent(pixels);
    scale.SetLaneCount(1);
    scale.SetRange({20.0f, 20000.0f});
}

inline void SetUpMagScale(UI::MagScale& scale, int pixels, float lowest, float highest)
{
    scale.SetPixelExtent(pixels);
    scale.SetRange({lowest, highest});
}

// A line of numbers for a script's input, led by the word "L".
inline std::string Line(const std::vector<double>& values)
{
    std::string text = "L";
    for (const double v : values)
        text += fmt::format(" {:.17g}", v);
    return text + "\n";
}

// Per pair of input lines (sections, frequencies): magnitude in dB, unwrapped phase summed over
// the sections, group delay and phase delay in seconds.
inline const char* const kSosResponses = R"(
import sys, numpy as np
from scipy.signal import sosfreqz, group_delay
lines = sys.stdin.read().splitlines()
for k in range(0, len(lines), 2):
    sos = np.array([float(x) for x in lines[k].split()[1:]]).reshape(-1, 6)
    f = np.array([float(x) for x in lines[k + 1].split()[1:]]); fs = 48000.0
    w = 2 * np.pi * f / fs
    _, h = sosfreqz(sos, worN=w)
    phase = sum(np.unwrap(np.angle(sosfreqz(s.reshape(1, 6), worN=w)[1])) for s in sos)
    gd = sum(group_delay((s[:3], s[3:]), w=w)[1] for s in sos) / fs
    pd = -phase / (2 * np.pi * f)
    for v in (20 * np.log10(np.abs(h)), phase, gd, pd):
        print('L', ' '.join(repr(float(x)) for x in v))
)";

} // namespace PlotTest
