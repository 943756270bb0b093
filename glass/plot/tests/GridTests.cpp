/*
 * Checks how a plot grid turns axis values into lines, from its properties through point mapping
 * to the finished drawing. Most tests set properties, paint the grid into a context that writes
 * drawing calls down as text, and compare that text, so positions, widths and call order are
 * checked without rendering. Colours don't appear in the text; the last test covers them by
 * rendering real pixels and comparing them with cairo's, run through Python. Zoom parameters stay
 * owned by the tests, while the grid is given plain pointers to them.
 */
#include "controller/ParamMemoryStorage.h"
#include "glass/draw/DrawContext.h"
#include "glass/plot/Grid.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/tests/PlotTestSupport.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace GridTest {
namespace {

using namespace Glass;
namespace G = GridProperties;
using Direction = DirectionalFloatInterval::Direction;
using Point = Geometry::PointType<float>;

// Records each stroke call with its lines and each gradient fill.
class LineRecording : public PlotTest::SilentDrawContext {
public:
    // Kept in call order, which the tests rely on: background first, then vertical lines, then
    // horizontal ones.
    std::vector<std::string> calls;

    void FillRect(const Rect& r) override
    {
        calls.push_back(fmt::format("fill {}x{}", r.size.width, r.size.height));
    }
    // Just the rectangle is recorded; the gradient and the last argument are ignored.
    void FillGradient(const LinearGradient&, const Rect& r, const Float4Dim&) override
    {
        calls.push_back(
            fmt::format("gradient {},{} {}x{}", r.origin.x, r.origin.y, r.size.width, r.size.height));
    }
    void DrawLines(const std::vector<std::pair<Point, Point>>& lines) override
    {
        // The stroke width is read at the moment of the call, so it is the width the grid had set
        // for this batch. Lines passed together share one entry, which lets a test tell one batch
        // from several calls.
        std::string call = fmt::format("lines w{}", strokeWidth);
        for (const auto& [a, b] : lines)
            call += fmt::format(" {},{}-{},{}", a.x, a.y, b.x, b.y);
        calls.push_back(call);
    }
};

std::shared_ptr<Grid> MakeGrid(float w, float h)
{
    // Registration comes before the grid is made, and is repeated for each grid so that a test can
    // run alone.
    RegisterPlotPropertyTypes();
    return View::Make<Grid>(View::Rect(0, 0, w, h));
}

std::vector<std::string> Paint(Grid& grid)
{
    // A fresh recording for each paint, so calls from an earlier one never mix in. Draw is called
    // directly, with no window or layout pass.
    LineRecording recording;
    grid.Draw(grid.GetBounds(), recording);
    return recording.calls;
}

std::unique_ptr<::Controller::FloatParam> MakeParam(float value)
{
    // The parameter owns its storage, and the caller owns the parameter. Tests destroy it on
    // purpose to see how the grid copes with a pointer that has gone.
    return std::make_unique<::Controller::FloatParam>(
        std::make_unique<::Controller::ParamMemoryStorage<float>>(value));
}

TEST(Grid, DefaultsOrderAndNames)
{
    auto grid = MakeGrid(100, 100);
    EXPECT_EQ(grid->GetPropertyValue<G::HorizontalLineWidth>(), 1.0f);
    EXPECT_TRUE(grid->GetPropertyValue<G::XAxisValues>().empty());
    EXPECT_EQ(grid->GetPropertyValue<G::YAxisScaleRange>(),
              (DirectionalFloatInterval{Direction::Increasing, 0, 1000}));
    EXPECT_FALSE(grid->GetPropertyValue<G::XAxisBounds>());
    EXPECT_EQ(grid->GetPropertyValue<G::YZoomController>(), nullptr);

    const auto definitions = HasProperties<Grid, G::List>::MakeDefinitions(grid.get());
    std::vector<std::string> names;
    for (const auto& d : definitions)
        names.push_back(d->GetName());
    // The comparison is by position, so reordering the property list fails here just as renaming
    // does. The indexed type checks below depend on the same order.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Y-Zoom Controller", "Y-Axis Range (directional float range)",
                         "Y-Axis Scaled Range (directional float range)", "Y-Axis Values (list of floats)",
                         "Y-Axis Scale (scaling function)", "X-Axis Range (directional float range)",
                         "X-Axis Scale Range (directional float range)", "X-Axis Values (list of floats)",
                         "X-Axis Scale (scaling function)", "Vertical Line (color)",
                         "Vertical Line Width (float)", "Horizontal Line (color)",
                         "Horizontal Line Width (float)", "Background (color)", "Margins"}));
    EXPECT_EQ(definitions[0]->GetTypeName(), "FloatController");
    EXPECT_EQ(definitions[1]->GetTypeName(), "Optional: DirectionalFloatInterval");
    EXPECT_EQ(definitions[3]->GetTypeName(), "vector<Float>");

    Util::PropertyHolder& holder = *grid->GetPropertyHolder();
    const DirectionalFloatInterval range{Direction::Increasing, 0, 10};
    EXPECT_TRUE(
        holder.SetValue(XqCore::Private::String("Y-Axis Scaled Range (directional float range)"), range));
    // Lookup is by exact name: the Y axis says "Scaled Range" where the X axis says "Scale Range",
    // and the X spelling is refused for Y. Making the two alike would change which names are
    // accepted.
    EXPECT_FALSE(
        holder.SetValue(XqCore::Private::String("Y-Axis Scale Range (directional float range)"), range));
    // The value's type has to match as well: a bare float is not converted to four margins.
    EXPECT_FALSE(holder.SetValue(XqCore::Private::String("Margins"), 2.0f));
    EXPECT_TRUE(holder.SetValue(XqCore::Private::String("Margins"), Float4Dim(2.0f)));
}

TEST(Grid, MapPointWithMarginsAndDirections)
{
    auto grid = MakeGrid(500, 200);
    SetProperty<G::XAxisScaleRange>(*grid, {Direction::Increasing, 0, 1000});
    // 250 is a quarter of 0 to 1000, so it lands at a quarter of the 500 width, 125. With the
    // direction reversed it is measured from the right: 500 - 125 = 375.
    EXPECT_EQ(grid->MapPoint({250, 0}).x, 125.0f);
    SetProperty<G::XAxisScaleRange>(*grid, {Direction::Decreasing, 0, 1000});
    EXPECT_EQ(grid->MapPoint({250, 0}).x, 375.0f);

    SetProperty<G::Margins>(*grid, Float4Dim(10.0f));
    SetProperty<G::YAxisScaleRange>(*grid, {Direction::Increasing, 0, 100});
    // Margins of 10 leave 180 of the 200 height, and 25 of 100 takes 45 of that. Increasing Y runs
    // upwards from the bottom edge at 190, giving 145; decreasing runs down from the top edge at
    // 10, giving 55.
    EXPECT_EQ(grid->MapPoint({0, 25}).y, 145.0f);
    SetProperty<G::YAxisScaleRange>(*grid, {Direction::Decreasing, 0, 100});
    EXPECT_EQ(grid->MapPoint({0, 25}).y, 55.0f);
    // Top, bottom, left, right.
    SetProperty<G::Margins>(*grid, Float4Dim(std::array<float, 4>{0, 0, 100, 0}));
    SetProperty<G::XAxisScaleRange>(*grid, {Direction::Increasing, 0, 1000});
    // A left margin of 100 leaves 400 in width, so the midpoint is 100 + 200 = 300.
    EXPECT_EQ(grid->MapPoint({500, 0}).x, 300.0f);
}

TEST(Grid, LinesFollowValuesBoundsAndZoom)
{
    auto grid = MakeGrid(100, 200);
    SetProperty<G::XAxisScaleRange>(*grid, {Direction::Increasing, 0, 10});
    SetProperty<G::YAxisScaleRange>(*grid, {Direction::Increasing, -20, 20});
    SetProperty<G::XAxisValues>(*grid, {5});
    SetProperty<G::YAxisValues>(*grid, {-6});
    SetProperty<G::VerticalLineWidth>(*grid, 2);
    // X: 5 of 0 to 10 is half of 100, so 50. Y: -6 is 14 above -20 in a span of 40, or 0.35 of
    // 200, which is 70 up from the bottom and so 130 from the top.
    EXPECT_EQ(Paint(*grid),
              (std::vector<std::string>{"fill 100x200", "lines w2 50,0-50,200", "lines w1 0,130-100,130"}));

    // Zoom 2: -6 lies where -12 would; the vertical line keeps its place and length.
    auto zoom = MakeParam(2.0f);
    SetProperty<G::YZoomController>(*grid, zoom.get());
    // The Y bounds set where vertical lines start and end. They are mapped without the zoom: -10
    // and 10 give 150 and 50, whereas zoomed they would reach the full height.
    SetProperty<G::YAxisBounds>(*grid, DirectionalFloatInterval{Direction::Increasing, -10, 10});
    EXPECT_EQ(Paint(*grid),
              (std::vector<std::string>{"fill 100x200", "lines w2 50,50-50,150", "lines w1 0,160-100,160"}));

    // A gradient fills one rectangle per line.
    SetProperty<G::HorizontalLineColor>(*grid,
                                        *ColorOrGradient::Parse("linear-gradient(90deg,#000000,#ffffff)"));
    SetProperty<G::YAxisValues>(*grid, {-6, 5});
    const std::vector<std::string> calls = Paint(*grid);
    // The first two calls, background and vertical line, are skipped. Zoomed by 2, -6 maps to 160
    // and 5 to 50; each rectangle is one unit high and centred on its line, so the tops are 159.5
    // and 49.5.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.end()),
              (std::vector<std::string>{"gradient 0,159.5 100x1", "gradient 0,49.5 100x1"}));
}

TEST(Grid, ZoomParameterIsFollowedUntilReplacedOrDestroyed)
{
    auto grid = MakeGrid(100, 200);
    SetProperty<G::XAxisScaleRange>(*grid, {Direction::Increasing, 0, 10});
    SetProperty<G::YAxisScaleRange>(*grid, {Direction::Increasing, -20, 20});
    SetProperty<G::YAxisValues>(*grid, {-6});
    auto first = MakeParam(2.0f);
    auto second = MakeParam(1.5f);
    SetProperty<G::YZoomController>(*grid, first.get());
    SetProperty<G::YZoomController>(*grid, second.get());
    EXPECT_EQ(grid->GetZoomParameter(), second.get());
    // Destroying the replaced parameter must not disturb the current one, so the grid may not
    // still react to the first.
    first.reset();
    EXPECT_EQ(grid->GetZoomParameter(), second.get());
    second.reset();
    // The property still holds the gone pointer; the grid reads the factor 1.
    EXPECT_EQ(grid->GetZoomParameter(), nullptr);
    // The horizontal batch comes last. Without zoom, -6 is back at 130, as it is with no parameter
    // set.
    EXPECT_EQ(Paint(*grid).back(), "lines w1 0,130-100,130");
    // The property is cleared while it still holds the dead pointer, so the change must not read
    // through the old value.
    SetProperty<G::YZoomController>(*grid, nullptr);
    EXPECT_EQ(grid->GetZoomParameter(), nullptr);
}

TEST(Grid, EmptyOrUnboundedRangesDrawNoLines)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The first range has no width to divide by, the second no finite width. Just the X range is
    // bad, yet the horizontal lines go too, although the Y range can be used; the background is
    // still painted.
    for (const DirectionalFloatInterval range : {DirectionalFloatInterval{Direction::Increasing, 3, 3},
                                                 DirectionalFloatInterval{Direction::Increasing, 0, inf}}) {
        auto grid = MakeGrid(100, 200);
        SetProperty<G::XAxisValues>(*grid, {5});
        SetProperty<G::YAxisValues>(*grid, {5});
        SetProperty<G::XAxisScaleRange>(*grid, range);
        EXPECT_EQ(Paint(*grid), (std::vector<std::string>{"fill 100x200"}));
    }
    // An unbounded extent or zoom leaves out only the lines it reaches.
    auto grid = MakeGrid(100, 200);
    SetProperty<G::XAxisValues>(*grid, {500});
    SetProperty<G::YAxisValues>(*grid, {500});
    SetProperty<G::YAxisBounds>(*grid, DirectionalFloatInterval{Direction::Increasing, 0, inf});
    // The infinite Y bound spoils an end of the vertical line, so that one is dropped. The
    // horizontal line doesn't depend on it and stays at 100, as 500 is half of the default 0 to
    // 1000.
    EXPECT_EQ(Paint(*grid), (std::vector<std::string>{"fill 100x200", "lines w1 0,100-100,100"}));
    auto zoom = MakeParam(inf);
    SetProperty<G::YZoomController>(*grid, zoom.get());
    // An infinite zoom pushes the horizontal line's own position out of range, so nothing but the
    // background is left.
    EXPECT_EQ(Paint(*grid), (std::vector<std::string>{"fill 100x200"}));
}

// A solid grid against cairo's drawing of the same rectangle and lines; the lines are two units
// wide on whole coordinates, so every pixel is either covered or not.
TEST(Grid, SolidGridMatchesCairo)
{
    const int w = 40, h = 30;
    auto grid = MakeGrid(w, h);
    SetProperty<G::BackgroundColor>(*grid, Color::FromRGB(0x102030u, 1.0f));
    SetProperty<G::VerticalLineColor>(*grid, Color::FromRGB(0xC0A060u, 1.0f));
    SetProperty<G::HorizontalLineColor>(*grid, Color::FromRGB(0x40E080u, 1.0f));
    SetProperty<G::VerticalLineWidth>(*grid, 2);
    SetProperty<G::HorizontalLineWidth>(*grid, 2);
    SetProperty<G::XAxisScaleRange>(*grid, {Direction::Increasing, 0, 40});
    // With ranges equal to the size in pixels, X values map to themselves, while Y runs upwards:
    // 10 becomes 30 - 10 = 20, the row used in the script. A two-wide line at 10 covers pixels 9
    // and 10 fully, so no edge blending enters the comparison.
    SetProperty<G::YAxisScaleRange>(*grid, {Direction::Increasing, 0, 30});
    SetProperty<G::XAxisValues>(*grid, {10, 30});
    SetProperty<G::YAxisValues>(*grid, {10});
    const std::vector<std::uint32_t> pixels = PlotTest::Pixels(*grid, 1.0f);

    // The script draws in the grid's order, vertical before horizontal, so the crossings take the
    // horizontal colour in both pictures. It prints one eight-digit hex word per pixel, row by
    // row, and steps by cairo's stride because its rows may be padded.
    const std::string script = "import sys, cairo\n"
                               "w, h = int(sys.argv[1]), int(sys.argv[2])\n"
                               "s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)\nc = cairo.Context(s)\n"
                               "c.set_source_rgb(0x10 / 255, 0x20 / 255, 0x30 / 255); c.paint()\n"
                               "c.set_line_width(2)\n"
                               "c.set_source_rgb(0xC0 / 255, 0xA0 / 255, 0x60 / 255)\n"
                               "for x in (10, 30):\n    c.move_to(x, 0); c.line_to(x, h); c.stroke()\n"
                               "c.set_source_rgb(0x40 / 255, 0xE0 / 255, 0x80 / 255)\n"
                               "c.move_to(0, 20); c.line_to(w, 20); c.stroke()\n"
                               "s.flush()\nd = s.get_data()\n"
                               "print(' '.join('%08x' % int.from_bytes(bytes(d[y * s.get_stride() + 4 * x: y "
                               "* s.get_stride() + 4 * x + 4]), "
                               "'little') for y in range(h) for x in range(w)))\n";
    const XqTest::PythonResult r = XqTest::RunPython(script, {std::to_string(w), std::to_string(h)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    int bad = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::string word;
            in >> word;
            // Output with too few words leaves the word empty, and the conversion then throws,
            // which also fails the test.
            const auto expected = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
            const std::uint32_t got = pixels[static_cast<std::size_t>(y * w + x)];
            // All four channels are compared, alpha included, with a difference of 1 allowed for
            // rounding. The counter is raised only on a mismatch, since it stands after the
            // tolerance check, and it counts channels rather than pixels. The first five are
            // reported in detail, and the rest show just in the final total.
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((got >> shift) & 0xFF) -
                             static_cast<int>((expected >> shift) & 0xFF)) > 1 &&
                    bad++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << got << " vs " << expected;
        }
    EXPECT_EQ(bad, 0);
}

} // namespace
} // namespace GridTest
