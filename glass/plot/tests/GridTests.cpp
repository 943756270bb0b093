#include "controller/ParamMemoryStorage.h"
#include "glass/draw/DrawContext.h"
#include "glass/plot/Grid.h"
#include "glass/plot/PlotPropertyTypes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace GridTest {
namespace {

using namespace Glass;
namespace G = GridProperties;
using Direction = DirectionalFloatInterval::Direction;
using Point = Geometry::PointType<float>;

// Records each stroke call with its lines and each gradient fill.
class LineRecording : public DrawContext {
public:
    std::vector<std::string> calls;

    void Clear() override {}
    void FillRect(const Rect& r) override { calls.push_back(fmt::format("fill {}x{}", r.size.width, r.size.height)); }
    void FillRoundedRect(const Rect&, const Float4Dim&) override {}
    void FillGradient(const LinearGradient&, const Rect& r, const Float4Dim&) override
    {
        calls.push_back(fmt::format("gradient {},{} {}x{}", r.origin.x, r.origin.y, r.size.width, r.size.height));
    }
    void FillGradientBetween(const Rect&, Point, Point, std::vector<Color>, const Float4Dim&) override {}
    void FillEllipse(const Rect&) override {}
    void StrokeRect(const Rect&) override {}
    void StrokeRoundedRect(const Rect&, const Float4Dim&) override {}
    void StrokeEllipse(const Rect&) override {}
    void DrawPoint(Point) override {}
    void DrawLine(Point, Point) override {}
    void DrawLines(const std::vector<std::pair<Point, Point>>& lines) override
    {
        std::string call = fmt::format("lines w{}", strokeWidth);
        for (const auto& [a, b] : lines)
            call += fmt::format(" {},{}-{},{}", a.x, a.y, b.x, b.y);
        calls.push_back(call);
    }
    void DrawImage(const Image&, const Rect&, const Rect&) override {}
    void DrawImage(const Image&, const Rect&, Point) override {}
    void DrawImage(const Image&, Point) override {}
    void DrawText(const FontSpec&, const std::string&, Point, int) override {}
    void DrawText(const Typeface&, const std::string&, Point, int) override {}
    Size MeasureText(const Typeface&, const std::string&) override { return {}; }
    Draw2D::Canvas* GetSkiaCanvas() override { return nullptr; }
};

std::shared_ptr<Grid> MakeGrid(float w, float h)
{
    RegisterPlotPropertyTypes();
    return View::Make<Grid>(View::Rect(0, 0, w, h));
}

std::vector<std::string> Paint(Grid& grid)
{
    LineRecording recording;
    grid.Draw(grid.GetBounds(), recording);
    return recording.calls;
}

std::unique_ptr<::Controller::FloatParam> MakeParam(float value)
{
    return std::make_unique<::Controller::FloatParam>(std::make_unique<::Controller::ParamMemoryStorage<float>>(value));
}

TEST(Grid, DefaultsOrderAndNames)
{
    auto grid = MakeGrid(100, 100);
    EXPECT_EQ(grid->GetPropertyValue<G::HorizontalLineWidth>(), 1.0f);
    EXPECT_TRUE(grid->GetPropertyValue<G::XAxisValues>().empty());
    EXPECT_EQ(grid->GetPropertyValue<G::YAxisScaleRange>(), (DirectionalFloatInterval{Direction::Increasing, 0, 1000}));
    EXPECT_FALSE(grid->GetPropertyValue<G::XAxisBounds>());
    EXPECT_EQ(grid->GetPropertyValue<G::YZoomController>(), nullptr);

    const auto definitions = HasProperties<Grid, G::List>::MakeDefinitions(grid.get());
    std::vector<std::string> names;
    for (const auto& d : definitions)
        names.push_back(d->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Y-Zoom Controller", "Y-Axis Range (directional float range)",
                         "Y-Axis Scaled Range (directional float range)", "Y-Axis Values (list of floats)",
                         "Y-Axis Scale (scaling function)", "X-Axis Range (directional float range)",
                         "X-Axis Scale Range (directional float range)", "X-Axis Values (list of floats)",
                         "X-Axis Scale (scaling function)", "Vertical Line (color)", "Vertical Line Width (float)",
                         "Horizontal Line (color)", "Horizontal Line Width (float)", "Background (color)", "Margins"}));
    EXPECT_EQ(definitions[0]->GetTypeName(), "FloatController");
    EXPECT_EQ(definitions[1]->GetTypeName(), "Optional: DirectionalFloatInterval");
    EXPECT_EQ(definitions[3]->GetTypeName(), "vector<Float>");

    Util::PropertyHolder& holder = *grid->GetPropertyHolder();
    const DirectionalFloatInterval range{Direction::Increasing, 0, 10};
    EXPECT_TRUE(holder.SetValue(XqCore::Private::String("Y-Axis Scaled Range (directional float range)"), range));
    EXPECT_FALSE(holder.SetValue(XqCore::Private::String("Y-Axis Scale Range (directional float range)"), range));
    EXPECT_FALSE(holder.SetValue(XqCore::Private::String("Margins"), 2.0f));
    EXPECT_TRUE(holder.SetValue(XqCore::Private::String("Margins"), Float4Dim(2.0f)));
}

TEST(Grid, MapPointWithMarginsAndDirections)
{
    auto grid = MakeGrid(500, 200);
    SetProperty<G::XAxisScaleRange>(*grid, {Direction::Increasing, 0, 1000});
    EXPECT_EQ(grid->MapPoint({250, 0}).x, 125.0f);
    SetProperty<G::XAxisScaleRange>(*grid, {Direction::Decreasing, 0, 1000});
    EXPECT_EQ(grid->MapPoint({250, 0}).x, 375.0f);

    SetProperty<G::Margins>(*grid, Float4Dim(10.0f));
    SetProperty<G::YAxisScaleRange>(*grid, {Direction::Increasing, 0, 100});
    EXPECT_EQ(grid->MapPoint({0, 25}).y, 145.0f);
    SetProperty<G::YAxisScaleRange>(*grid, {Direction::Decreasing, 0, 100});
    EXPECT_EQ(grid->MapPoint({0, 25}).y, 55.0f);
    // Top, bottom, left, right.
    SetProperty<G::Margins>(*grid, Float4Dim(std::array<float, 4>{0, 0, 100, 0}));
    SetProperty<G::XAxisScaleRange>(*grid, {Direction::Increasing, 0, 1000});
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
    EXPECT_EQ(Paint(*grid), (std::vector<std::string>{"fill 100x200", "lines w2 50,0-50,200", "lines w1 0,130-100,130"}));

    // Zoom 2: -6 lies where -12 would; the vertical line keeps its place and length.
    auto zoom = MakeParam(2.0f);
    SetProperty<G::YZoomController>(*grid, zoom.get());
    SetProperty<G::YAxisBounds>(*grid, DirectionalFloatInterval{Direction::Increasing, -10, 10});
    EXPECT_EQ(Paint(*grid), (std::vector<std::string>{"fill 100x200", "lines w2 50,50-50,150", "lines w1 0,160-100,160"}));

    // A gradient fills one rectangle per line.
    SetProperty<G::HorizontalLineColor>(*grid, *ColorOrGradient::Parse("linear-gradient(90deg,#000000,#ffffff)"));
    SetProperty<G::YAxisValues>(*grid, {-6, 5});
    const std::vector<std::string> calls = Paint(*grid);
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
    first.reset();
    EXPECT_EQ(grid->GetZoomParameter(), second.get());
    second.reset();
    // The property still holds the gone pointer; the grid reads the factor 1.
    EXPECT_EQ(grid->GetZoomParameter(), nullptr);
    EXPECT_EQ(Paint(*grid).back(), "lines w1 0,130-100,130");
    SetProperty<G::YZoomController>(*grid, nullptr);
    EXPECT_EQ(grid->GetZoomParameter(), nullptr);
}

TEST(Grid, EmptyOrUnboundedRangesDrawNoLines)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const DirectionalFloatInterval range :
         {DirectionalFloatInterval{Direction::Increasing, 3, 3}, DirectionalFloatInterval{Direction::Increasing, 0, inf}}) {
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
    EXPECT_EQ(Paint(*grid), (std::vector<std::string>{"fill 100x200", "lines w1 0,100-100,100"}));
    auto zoom = MakeParam(inf);
    SetProperty<G::YZoomController>(*grid, zoom.get());
    EXPECT_EQ(Paint(*grid), (std::vector<std::string>{"fill 100x200"}));
}

} // namespace
} // namespace GridTest
