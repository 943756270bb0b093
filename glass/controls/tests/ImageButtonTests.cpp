/*
 * Checks the button helpers that spread colours and images over the pairs of button mode and
 * state. Table reads the eight pairs of one property family as text rows in a fixed order, so a
 * whole family is compared in one step, and Hex, Fill and Width turn the values into text. The
 * tests cover the palette, buttons created with a colour and an icon, state images loaded from a
 * base name, and the cascading set and clear calls. Image files come from an in-memory loader, so
 * a file is missing simply when it was not added.
 */
#include "glass/controls/ImageButton.h"

#include "ControlsTestSupport.h"
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ImageButtonTests {

namespace {

using Glass::Color;
using Glass::ColorOrGradient;
using M = Glass::Primitive::Button::Mode;
using S = Glass::Primitive::Button::State;
namespace BP = Glass::ButtonProperties;

// One row per mode-and-state pair of a family: its name and what the button holds there.
template <template <class, class> class F, class Show>
std::vector<std::string> Table(const Glass::ButtonBase& b, Show show)
{
    // Mode and state are template arguments, not run-time values, so the pairs are spelled out
    // instead of looped over. The expected lists in the tests depend on this order.
    return {"Normal Active " + show(b.GetPropertyValue<F<M::Normal, S::Active>>()),
            "Normal Inactive " + show(b.GetPropertyValue<F<M::Normal, S::Inactive>>()),
            "Pressed Active " + show(b.GetPropertyValue<F<M::Pressed, S::Active>>()),
            "Pressed Inactive " + show(b.GetPropertyValue<F<M::Pressed, S::Inactive>>()),
            "Hover Active " + show(b.GetPropertyValue<F<M::Hover, S::Active>>()),
            "Hover Inactive " + show(b.GetPropertyValue<F<M::Hover, S::Inactive>>()),
            "HoverPressed Active " + show(b.GetPropertyValue<F<M::HoverPressed, S::Active>>()),
            "HoverPressed Inactive " + show(b.GetPropertyValue<F<M::HoverPressed, S::Inactive>>())};
}

std::string Hex(const std::optional<Color>& c)
{
    // Eight hex digits with alpha first, so opaque red reads FFFF0000; an unset property reads
    // "none".
    return c ? fmt::format("{:08X}", c->ToARGB()) : "none";
}
std::string Fill(const std::optional<ColorOrGradient>& c)
{
    if (!c)
        return "none";
    // The value is either a colour or a gradient, and get_if gives null for the latter.
    const Color* colour = std::get_if<Color>(&*c);
    return colour ? Hex(*colour) : "gradient";
}
// Images are told apart by their width.
std::string Width(const std::optional<Glass::Image>& image)
{
    // A plain image 4 wide reads "4", and a tinted one 7 wide reads "7 tinted FFEBEBEB".
    return image ? fmt::format("{}{}", image->size.width, image->tint ? " tinted " + Hex(*image->tint) : "")
                 : "none";
}

TEST(ImageButton, PaletteHasTheProductsColours)
{
    EXPECT_EQ(Glass::ButtonPalette::Base().ToARGB(), 0xFF566068u);
    EXPECT_EQ(Glass::ButtonPalette::Raised().ToARGB(), 0xFF74828Cu);
    EXPECT_EQ(Glass::ButtonPalette::Label().ToARGB(), 0xFFEBEBEBu);
    EXPECT_EQ(Glass::ButtonPalette::MutedLabel().ToARGB(), 0xFFA5ACB2u);
    // The green byte of the raised colour is 0x82, that is 130, and 130 / 255 is 0.509804. This
    // shows that the channels are stored as fractions from 0 to 1.
    EXPECT_NEAR(Glass::ButtonPalette::Raised().green, 0.509804f, 1e-6f);
}

TEST(ImageButton, CreatedButtonsTakeThePaletteAndATintedIcon)
{
    ControlsTest::Files files;
    files.files["icons/plus.png"] = ControlsTest::Png(7, 7);
    const Color raised = Glass::ButtonPalette::Raised();
    const auto plain = Glass::CreateImageButton(raised, "", files.Loader());
    // An empty image path must not reach the loader at all.
    EXPECT_TRUE(files.asked.empty());
    EXPECT_EQ(plain->GetFrame(), Glass::View::Rect(0, 0, 100, 100));
    // The given colour fills the active pairs and the inactive pairs of both hover modes. Normal
    // Inactive and Pressed Inactive take the palette's base colour instead.
    EXPECT_EQ((Table<BP::BackgroundColor>(*plain, Fill)),
              (std::vector<std::string>{"Normal Active FF74828C", "Normal Inactive FF566068",
                                        "Pressed Active FF74828C", "Pressed Inactive FF566068",
                                        "Hover Active FF74828C", "Hover Inactive FF74828C",
                                        "HoverPressed Active FF74828C", "HoverPressed Inactive FF74828C"}));
    // The rows differ in their leading pair name, so only the ending is compared. The space in
    // front keeps a longer value from matching.
    for (const std::string& row : Table<BP::TextColor>(*plain, Hex))
        EXPECT_TRUE(row.ends_with(" FFEBEBEB")) << row;
    for (const std::string& row : Table<BP::Image>(*plain, Width))
        EXPECT_TRUE(row.ends_with(" none")) << row;

    // Red is not a palette colour, so the checks below can tell the caller's colour from the base
    // colour the helper adds by itself.
    const auto icon = Glass::CreateImageButton(Color{1, 0, 0, 1}, "icons/plus.png", files.Loader());
    for (const std::string& row : Table<BP::Image>(*icon, Width))
        EXPECT_TRUE(row.ends_with(" 7 tinted FFEBEBEB")) << row;
    EXPECT_EQ(Fill(icon->GetPropertyValue<BP::BackgroundColor<M::HoverPressed, S::Inactive>>()), "FFFF0000");
    EXPECT_EQ(Fill(icon->GetPropertyValue<BP::BackgroundColor<M::Pressed, S::Inactive>>()), "FF566068");

    // A missing image leaves the button without one and reports nothing.
    const auto missing = Glass::CreateImageButton(raised, "icons/absent.png", files.Loader());
    // The loader returned an empty span for this path, and the image property is then unset in all
    // eight pairs.
    for (const std::string& row : Table<BP::Image>(*missing, Width))
        EXPECT_TRUE(row.ends_with(" none")) << row;
}

TEST(ImageButton, StateImagesComeFromOneBaseName)
{
    struct Case {
        // keepHover keeps the normal image where the hover image would go, and keepActive does the
        // same for the active image.
        bool keepHover, keepActive;
        std::vector<std::string> images;
    };
    // With both flags off, the active image takes the four active pairs, the hover image takes
    // Hover Inactive alone, and the normal image has the other three. With both on, the normal
    // image fills all eight. With keepHover alone, Hover Inactive falls back from 5 to 4 and the
    // active pairs stay at 6.
    const std::vector<Case> cases{
        {false,
         false,
         {"Normal Active 6", "Normal Inactive 4", "Pressed Active 6", "Pressed Inactive 4", "Hover Active 6",
          "Hover Inactive 5", "HoverPressed Active 6", "HoverPressed Inactive 4"}},
        {true,
         true,
         {"Normal Active 4", "Normal Inactive 4", "Pressed Active 4", "Pressed Inactive 4", "Hover Active 4",
          "Hover Inactive 4", "HoverPressed Active 4", "HoverPressed Inactive 4"}},
        {true,
         false,
         {"Normal Active 6", "Normal Inactive 4", "Pressed Active 6", "Pressed Inactive 4", "Hover Active 6",
          "Hover Inactive 4", "HoverPressed Active 6", "HoverPressed Inactive 4"}},
    };
    // Told apart by width: the normal image is 4 wide, the hover one 5 and the active one 6.
    for (const Case& c : cases) {
        ControlsTest::Files files;
        files.files["b/x.png"] = ControlsTest::Png(4, 4);
        files.files["b/x-hover.png"] = ControlsTest::Png(5, 5);
        files.files["b/x-active.png"] = ControlsTest::Png(6, 6);
        auto button = Glass::View::Make<Glass::Button>(Glass::View::Rect(0, 0, 50, 50));
        // The name is passed without an extension: "b/x" leads to b/x.png, b/x-hover.png and
        // b/x-active.png.
        Glass::ImageButtonStateImages(*button, "b/x", c.keepHover, c.keepActive, files.Loader());
        EXPECT_EQ(Table<BP::Image>(*button, Width), c.images) << c.keepHover << c.keepActive;
    }

    // Images that fail: a missing active one leaves the normal image there; a missing normal one
    // leaves the pairs the others do not fill without an image.
    ControlsTest::Files files;
    files.files["c/y.png"] = ControlsTest::Png(4, 4);
    files.files["c/y-hover.png"] = ControlsTest::Png(5, 5);
    auto button = Glass::View::Make<Glass::Button>(Glass::View::Rect(0, 0, 50, 50));
    Glass::ImageButtonStateImages(*button, "c/y", false, false, files.Loader());
    // Without an active file the active pairs show 4, and Hover Active does too: the hover image
    // does not step in for the active one there.
    EXPECT_EQ(Table<BP::Image>(*button, Width),
              (std::vector<std::string>{"Normal Active 4", "Normal Inactive 4", "Pressed Active 4",
                                        "Pressed Inactive 4", "Hover Active 4", "Hover Inactive 5",
                                        "HoverPressed Active 4", "HoverPressed Inactive 4"}));
    files.files.erase("c/y.png");
    // Of the three names under d/z, the active image is the only one present.
    files.files["d/z-active.png"] = ControlsTest::Png(6, 6);
    auto bare = Glass::View::Make<Glass::Button>(Glass::View::Rect(0, 0, 50, 50));
    Glass::ImageButtonStateImages(*bare, "d/z", false, false, files.Loader());
    // The active image still reaches its four pairs, and the inactive ones stay empty because
    // neither the normal nor the hover image loaded.
    EXPECT_EQ(Table<BP::Image>(*bare, Width),
              (std::vector<std::string>{"Normal Active 6", "Normal Inactive none", "Pressed Active 6",
                                        "Pressed Inactive none", "Hover Active 6", "Hover Inactive none",
                                        "HoverPressed Active 6", "HoverPressed Inactive none"}));
}

TEST(ImageButton, CascadesWriteLaterModesAndBothHoverPressedPairs)
{
    // The lambdas below capture this colour by reference, so it must outlive the cases.
    const Color red{1, 0, 0, 1};
    using Border = std::function<void(Glass::Button&)>;
    struct Case {
        const char* name;
        // The starting pair is fixed at compile time, so each case carries its own call instead of
        // a mode and a state.
        Border write;
        std::vector<std::string> rows;
    };
    // A cascade starts at the named pair and goes on through the later modes in the order Normal,
    // Pressed, Hover, HoverPressed. It keeps to its own state until HoverPressed, where it writes
    // both. From Pressed Active it therefore fills Pressed Active, Hover Active and the two
    // HoverPressed pairs, and leaves the other four unset.
    const std::vector<Case> cases{
        {"Normal Inactive",
         [&](Glass::Button& b) {
             // The longest cascade here fills five pairs: the inactive one of all four modes, and
             // HoverPressed Active.
             Glass::SetButtonStyleFrom<BP::BorderColor, M::Normal, S::Inactive>(b, red);
         },
         {"Normal Active none", "Normal Inactive FFFF0000", "Pressed Active none",
          "Pressed Inactive FFFF0000", "Hover Active none", "Hover Inactive FFFF0000",
          "HoverPressed Active FFFF0000", "HoverPressed Inactive FFFF0000"}},
        {"Pressed Active",
         [&](Glass::Button& b) { Glass::SetButtonStyleFrom<BP::BorderColor, M::Pressed, S::Active>(b, red); },
         {"Normal Active none", "Normal Inactive none", "Pressed Active FFFF0000", "Pressed Inactive none",
          "Hover Active FFFF0000", "Hover Inactive none", "HoverPressed Active FFFF0000",
          "HoverPressed Inactive FFFF0000"}},
        {"Hover Inactive",
         [&](Glass::Button& b) { Glass::SetButtonStyleFrom<BP::BorderColor, M::Hover, S::Inactive>(b, red); },
         {"Normal Active none", "Normal Inactive none", "Pressed Active none", "Pressed Inactive none",
          "Hover Active none", "Hover Inactive FFFF0000", "HoverPressed Active FFFF0000",
          "HoverPressed Inactive FFFF0000"}},
        {"HoverPressed",
         [&](Glass::Button& b) {
             // Only the active pair is named, yet the inactive one is filled as well.
             Glass::SetButtonStyleFrom<BP::BorderColor, M::HoverPressed, S::Active>(b, red);
         },
         {"Normal Active none", "Normal Inactive none", "Pressed Active none", "Pressed Inactive none",
          "Hover Active none", "Hover Inactive none", "HoverPressed Active FFFF0000",
          "HoverPressed Inactive FFFF0000"}},
    };
    for (const Case& c : cases) {
        // A new button for each case has no border colours set, so the rows show what this one
        // cascade wrote.
        auto button = Glass::View::Make<Glass::Button>(Glass::View::Rect(0, 0, 50, 50));
        c.write(*button);
        EXPECT_EQ(Table<BP::BorderColor>(*button, Hex), c.rows) << c.name;
    }

    // Clearing a cascade brings the family's defaults back only where it reaches.
    auto button = Glass::CreateImageButton(red, "");
    // The button starts with a background in all eight pairs. Clearing from Hover Inactive reaches
    // that pair and both HoverPressed ones.
    Glass::ClearButtonStyleFrom<BP::BackgroundColor, M::Hover, S::Inactive>(*button);
    // The three cleared pairs read "none", the family's default. Hover Active stays red, because a
    // cascade from the inactive state does not touch it.
    EXPECT_EQ(Table<BP::BackgroundColor>(*button, Fill),
              (std::vector<std::string>{"Normal Active FFFF0000", "Normal Inactive FF566068",
                                        "Pressed Active FFFF0000", "Pressed Inactive FF566068",
                                        "Hover Active FFFF0000", "Hover Inactive none",
                                        "HoverPressed Active none", "HoverPressed Inactive none"}));
}

} // namespace

} // namespace ImageButtonTests
