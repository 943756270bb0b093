#pragma once

#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "glass/core/View.h"
#include "glass/draw/DrawContext.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Helpers of the plot tests: a view drawn alone into memory, and an oracle's numbers by line.
namespace PlotTest {

// A draw context that draws nothing; recording contexts override the calls they record.
class SilentDrawContext : public Glass::DrawContext {
public:
    void Clear() override {}
    void FillRect(const Rect&) override {}
    void FillRoundedRect(const Rect&, const Glass::Float4Dim&) override {}
    void FillGradient(const Glass::LinearGradient&, const Rect&, const Glass::Float4Dim&) override {}
    void FillGradientBetween(const Rect&, Point, Point, std::vector<Glass::Color>,
                             const Glass::Float4Dim&) override
    {
    }
    void FillEllipse(const Rect&) override {}
    void StrokeRect(const Rect&) override {}
    void StrokeRoundedRect(const Rect&, const Glass::Float4Dim&) override {}
    void StrokeEllipse(const Rect&) override {}
    void DrawPoint(Point) override {}
    void DrawLine(Point, Point) override {}
    void DrawLines(const std::vector<std::pair<Point, Point>>&) override {}
    void DrawImage(const Glass::Image&, const Rect&, const Rect&) override {}
    void DrawImage(const Glass::Image&, const Rect&, Point) override {}
    void DrawImage(const Glass::Image&, Point) override {}
    void DrawText(const Glass::FontSpec&, const std::string&, Point, int) override {}
    void DrawText(const Glass::Typeface&, const std::string&, Point, int) override {}
    Size MeasureText(const Glass::Typeface&, const std::string&) override { return {}; }
    Draw2D::Canvas* GetSkiaCanvas() override { return nullptr; }
};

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
