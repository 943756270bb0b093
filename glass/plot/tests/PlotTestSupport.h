#pragma once

#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "glass/core/View.h"
#include "glass/draw/DrawContext.h"
#include "glass/core/tests/SilentDrawContext.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Helpers of the plot tests: a view drawn alone into memory, and an oracle's numbers by line.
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
inline std::vector<std::vector<double>> NumberRows(const std::string& script, const std::string& input)
{
    const XqTest::PythonResult r = XqTest::RunPython(script, {}, input);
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

} // namespace PlotTest
