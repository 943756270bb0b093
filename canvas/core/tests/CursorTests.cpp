#include "canvas/core/Cursor.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using UI::Cursor;
using UI::Point;

// The set pixels (row, column) of a plane of the given width.
std::set<std::pair<int, int>> SetPixels(const std::vector<std::uint8_t>& plane, int width)
{
    std::set<std::pair<int, int>> pixels;
    for (std::size_t index = 0; index < plane.size() * 8; ++index)
        if (plane[index / 8] & (0x80u >> (index % 8)))
            pixels.insert({static_cast<int>(index) / width, static_cast<int>(index) % width});
    return pixels;
}

TEST(Cursor, ShapesResolveToSystemCursorsSharedResourcesOrTheArrow)
{
    // System shapes carry no resource.
    for (Cursor::CursorShape shape : {Cursor::Arrow, Cursor::Hand, Cursor::ArrowWE, Cursor::IBeam, Cursor::Cross}) {
        const Cursor c(shape);
        EXPECT_EQ(c.GetShape(), shape);
        EXPECT_FALSE(c.GetResource());
    }
    // Resource shapes share one resource per shape, made once; the two hands are one image.
    EXPECT_EQ(Cursor(Cursor::HBeam).GetResource(), Cursor(Cursor::HBeam).GetResource());
    EXPECT_EQ(Cursor(Cursor::HandGrabOpen).GetResource(), Cursor(Cursor::HandGrabClosed).GetResource());
    EXPECT_EQ(Cursor(Cursor::HandGrabClosed).GetShape(), Cursor::HandGrabClosed);
    EXPECT_NE(Cursor(Cursor::ZoomIn).GetResource(), Cursor(Cursor::ZoomOut).GetResource());
    // A shape without an image of its own keeps its shape and shows the arrow.
    const Cursor lasso(Cursor::Lasso);
    EXPECT_EQ(lasso.GetShape(), Cursor::Lasso);
    ASSERT_TRUE(lasso.GetResource());
    EXPECT_FALSE(lasso.GetResource()->owned);
    // "Custom" and anything beyond the table are the arrow.
    for (int shape : {21, 22, -1}) {
        const Cursor c(static_cast<Cursor::CursorShape>(shape));
        EXPECT_EQ(c.GetShape(), Cursor::Arrow) << shape;
        EXPECT_FALSE(c.GetResource()) << shape;
    }
    EXPECT_FALSE(Cursor::GetSharedResource(Cursor::Hand));
}

TEST(Cursor, TheHBeamIsAnInvertingBeamInTheTopLeftCorner)
{
    const auto beam = Cursor(Cursor::HBeam).GetResource();
    ASSERT_TRUE(beam && beam->HasBitmaps());
    EXPECT_EQ(beam->width, 32);
    EXPECT_EQ(beam->height, 32);
    EXPECT_EQ(beam->hotSpot, (Point{8, 3}));
    std::set<std::pair<int, int>> expected;
    for (int row : {0, 1, 2, 4, 5, 6})
        for (int column : {0, 15})
            expected.insert({row, column});
    for (int column = 1; column <= 14; ++column)
        expected.insert({3, column});
    EXPECT_EQ(SetPixels(beam->xorPlane, 32), expected);
    EXPECT_EQ(SetPixels(beam->andPlane, 32).size(), 32u * 32u);
}

TEST(Cursor, MarksAreSetInBothPlanesAndNamesKeepTheirFirstImage)
{
    const std::vector<std::uint8_t> zeros(128, 0x00);
    const Cursor plus("plus at origin", {32, 32}, {1, 1}, zeros, zeros, Cursor::PlusMark, {0, 0});
    ASSERT_EQ(plus.GetShape(), Cursor::Custom);
    EXPECT_EQ(plus.GetName(), "plus at origin");
    std::set<std::pair<int, int>> cross;
    for (int i = 0; i <= 4; ++i) {
        cross.insert({i, 2});
        cross.insert({2, i});
    }
    ASSERT_EQ(cross.size(), 9u);
    EXPECT_EQ(SetPixels(plus.GetResource()->andPlane, 32), cross);
    EXPECT_EQ(SetPixels(plus.GetResource()->xorPlane, 32), cross);

    const Cursor minus("minus at 10 20", {32, 32}, {0, 0}, zeros, zeros, Cursor::MinusMark, {10, 20});
    EXPECT_EQ(SetPixels(minus.GetResource()->xorPlane, 32),
              (std::set<std::pair<int, int>>{{22, 10}, {22, 11}, {22, 12}, {22, 13}, {22, 14}}));

    // The same name with other planes gets the first image; the name alone finds it too.
    const std::vector<std::uint8_t> ones(128, 0xFF);
    const Cursor again("plus at origin", {32, 32}, {5, 5}, ones, ones, Cursor::NoMark, {});
    EXPECT_EQ(again.GetResource(), plus.GetResource());
    EXPECT_EQ(Cursor(std::string("plus at origin")).GetResource(), plus.GetResource());

    // Equal only with the same name and mark.
    EXPECT_FALSE(again == plus);
    EXPECT_TRUE(Cursor("plus at origin", {32, 32}, {1, 1}, zeros, zeros, Cursor::PlusMark, {3, 3}) == plus);
    EXPECT_FALSE(minus == plus);

    // Planes that do not fit their size make no image: the arrow.
    const Cursor bad("short planes", {32, 32}, {0, 0}, std::vector<std::uint8_t>(10), zeros, Cursor::NoMark, {});
    EXPECT_EQ(bad.GetShape(), Cursor::Arrow);
    EXPECT_TRUE(bad.GetName().empty());
}

TEST(Cursor, NamesThatAreNotCachedAreTheArrowUnlessTheyNumberAResource)
{
    const Cursor unknown(std::string("no such cursor"));
    EXPECT_EQ(unknown.GetShape(), Cursor::Arrow);
    EXPECT_TRUE(unknown.GetName().empty());
    // A resource number is kept under its name; the program has no such resource, so it shows
    // the arrow.
    const Cursor numbered(std::string(" 505 "));
    EXPECT_EQ(numbered.GetShape(), Cursor::Custom);
    ASSERT_TRUE(numbered.GetResource());
    EXPECT_FALSE(numbered.GetResource()->owned);
    EXPECT_EQ(Cursor(std::string(" 505 ")).GetResource(), numbered.GetResource());
    for (const char* text : {"5o5", "", "+", "505 x"})
        EXPECT_EQ(Cursor(std::string(text)).GetShape(), Cursor::Arrow) << text;
}

class RecordingServices : public UI::CursorServices {
public:
    void Show(const Cursor& cursor) override { shown.push_back(cursor.GetShape()); }
    std::optional<Point> GetPosition() override { return position; }
    void SetPosition(Point screen) override { position = screen; }
    std::vector<Cursor::CursorShape> shown;
    std::optional<Point> position;
};

TEST(Cursor, ScopedCursorShowsOneCursorAndRestoresAnother)
{
    UI::CursorServices* installed = UI::GetCursorServices();
    RecordingServices services;
    UI::SetCursorServices(&services);
    {
        UI::ScopedCursor busy(Cursor(Cursor::Hourglass), Cursor(Cursor::Arrow));
        EXPECT_EQ(services.shown, std::vector<Cursor::CursorShape>{Cursor::Hourglass});
    }
    EXPECT_EQ(services.shown, (std::vector<Cursor::CursorShape>{Cursor::Hourglass, Cursor::Arrow}));
    EXPECT_EQ(Cursor::GetPosition(), (Point{0, 0})); // the query failed
    Cursor::SetPosition({40, 30});
    EXPECT_EQ(Cursor::GetPosition(), (Point{40, 30}));
    UI::SetCursorServices(installed);
}

} // namespace
