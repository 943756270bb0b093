/*
 * Checks how an image is drawn, measured and read from text: first on the primitive view, then on
 * the text reader, then on the control that joins the two through a property. Drawing is compared
 * as call strings logged by a recording context, so no pixels are rendered. The text cases take
 * PNG bytes from an in-memory file table through a loader, and the control's scene gives such a
 * loader to its property serializer. Sizes are read from the frame after a flex parent has laid
 * out, so a test that changes a picture lays out again before it looks.
 */
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/ImageView.h"
#include "glass/controls/PrimitiveImageView.h"
#include "glass/core/PropertyTypeData.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Glass;
using ControlsTest::Files;
using ControlsTest::Recording;
using ControlsTest::SolidImage;
using XqCore::Private::String;

// A flex container of 200x200. The rectangle a child is made with is just its starting size; the
// next layout replaces it with the set or intrinsic one.
std::shared_ptr<View> Parent()
{
    auto parent = View::Make<View>(View::Rect(0, 0, 200, 200));
    parent->SetFlexEnabled(true);
    return parent;
}

TEST(PrimitiveImageView, DrawsCentredOnWholePointsOrStretchedWhenNinePart)
{
    const struct {
        float w, h;
        const char* call;
    } cases[] = {
        {31, 31, "20x10 at 5,10 aa1"},
        {30, 30, "20x10 at 5,10 aa1"},
        {15, 8, "20x10 at -3,-1 aa1"},
    };
    // The origin is half the spare room, floored: (31 - 20) / 2 = 5.5 gives 5, and (15 - 20) / 2 =
    // -2.5 gives -3, where cutting off the fraction would give -2. An image larger than the view
    // keeps its size and starts outside it. The frame's own 4,4 is in none of the origins, as
    // drawing uses the view's coordinates.
    for (const auto& c : cases) {
        auto view = View::Make<Primitive::ImageView>(View::Rect(4, 4, c.w, c.h));
        view->SetImage(SolidImage(20, 10));
        Recording context;
        view->Draw(view->GetBounds(), context);
        EXPECT_EQ(context.calls, std::vector<std::string>{c.call}) << c.w << "x" << c.h;
    }

    auto parent = Parent();
    auto nine = View::Make<Primitive::ImageView>(View::Rect(0, 0, 10, 10));
    parent->AddChild(nine);
    Image image = SolidImage(20, 10);
    // Insets switch from centring to stretching: the whole 20x10 source goes to the full 70x33
    // bounds. The intrinsic size stays 20x10, so the stretch comes from the flex width and height.
    image.insets = Image::ImageInsets{2, 2, 2, 2};
    nine->SetImage(image);
    nine->GetFlex().SetWidth(70);
    nine->GetFlex().SetHeight(33);
    parent->LayoutIfNeeded();
    Recording context;
    nine->Draw(nine->GetBounds(), context);
    EXPECT_EQ(context.calls, std::vector<std::string>{"20x10 0,0 20x10 -> 0,0 70x33 aa1"});
    EXPECT_EQ(nine->GetIntrinsicSize(), (Geometry::SizeType<float>{20, 10}));
}

TEST(PrimitiveImageView, EverySetMeasuresAgainAndAClearedViewIsEmpty)
{
    auto parent = Parent();
    // FlexStart stops the parent from stretching the child on the cross axis, so the frame shows
    // the measured size.
    parent->GetFlex().SetAlignItems(FlexAlignment::FlexStart);
    auto view = View::Make<Primitive::ImageView>(View::Rect(0, 0, 1, 1));
    parent->AddChild(view);
    const Image image = SolidImage(20, 10);
    // The second round sets an equal image, which must still ask for a new measure. The layout at
    // the top of a round clears the dirty flag, so the set that follows is what raises it.
    for (int round = 0; round < 2; ++round) {
        parent->LayoutIfNeeded();
        ASSERT_FALSE(view->GetNode().IsDirty());
        view->SetImage(image);
        EXPECT_TRUE(view->GetNode().IsDirty()) << round;
        EXPECT_TRUE(parent->NeedsLayout()) << round;
        parent->LayoutIfNeeded();
        EXPECT_EQ(view->GetFrame().size, (Geometry::SizeType<float>{20, 10}));
    }
    view->SetImage(std::nullopt);
    parent->LayoutIfNeeded();
    EXPECT_EQ(view->GetFrame().size, (Geometry::SizeType<float>{0, 0}));
    Recording context;
    view->Draw(view->GetBounds(), context);
    EXPECT_TRUE(context.calls.empty());
}

TEST(ImageExpression, ReadsPathsTintsAndNinePartsAsWritten)
{
    Image::ClearCacheForTesting();
    Files f;
    // The odd names are needed because an expression that does not parse is read as a plain path
    // cut at its first comma: "tint(a.png, #ff0000)" asks for "tint(a.png".
    for (const char* name : {"a.png", "a.png ", "tint(a.png", "ninepart(a.png", "x/b c.png"})
        f.files[name] = ControlsTest::Png(8, 6);
    const ImagePropertyType::ByteLoader loader = f.Loader();
    using I = Image::ImageInsets;
    const struct {
        const char* text;
        bool loads;
        // Path the loader must be asked for once. Leading blanks are dropped and trailing ones
        // kept, so "  a.png " asks for "a.png ". Null goes with texts that are refused: blank
        // ones, absolute paths, and paths with ".." or a backslash.
        const char* firstAsked;
        // The digits are read as one hexadecimal number and get full alpha, so fff is 0xFF000FFF
        // and not white. Of two nested tints the outer one wins.
        std::optional<std::uint32_t> tint; // ARGB
        // Four signed numbers with one blank between them. A doubled blank, a missing number or
        // one as large as 99999999999 turns the whole text into a path.
        std::optional<I> insets;
    } cases[] = {
        {"a.png", true, "a.png", {}, {}},
        {"  a.png ", true, "a.png ", {}, {}},
        {"x/b c.png, anything", true, "x/b c.png", {}, {}},
        {"tint(a.png, ff8000)", true, "a.png", 0xFFFF8000u, {}},
        {" tint( a.png ,ff8000 ) trailing", true, "a.png ", 0xFFFF8000u, {}},
        {"tint(tint(a.png, 00ff00), 0000ff)", true, "a.png", 0xFF0000FFu, {}},
        {"tint(tint(a.png, 00ff00), red)", true, "a.png", {}, {}},
        {"tint(a.png, fff)", true, "a.png", 0xFF000FFFu & 0xFF00FFFFu, {}},
        {"tint(a.png, #ff0000)", true, "tint(a.png", {}, {}},
        {"ninepart(a.png, 1 -2 +3 4)", true, "a.png", {}, I{1, -2, 3, 4}},
        {"ninepart(tint(a.png, 102030), 6 6 6 6)", true, "a.png", 0xFF102030u, I{6, 6, 6, 6}},
        {"tint(ninepart(a.png, 6 6 6 6), ffffff)", true, "a.png", 0xFFFFFFFFu, I{6, 6, 6, 6}},
        {"ninepart(a.png, 1  2 3 4)", true, "ninepart(a.png", {}, {}},
        {"ninepart(a.png, 1 2 3)", true, "ninepart(a.png", {}, {}},
        {"ninepart(ninepart(a.png, 1 2 3 4), 5 6 7 8)", true, "ninepart(a.png", {}, I{1, 2, 3, 4}},
        {"ninepart(a.png, 1 2 3 99999999999)", true, "ninepart(a.png", {}, {}},
        {"missing.png", false, "missing.png", {}, {}},
        {"   ", false, nullptr, {}, {}},
        {"", false, nullptr, {}, {}},
        {"../x.png", false, nullptr, {}, {}},
        {"/etc/x.png", false, nullptr, {}, {}},
        {"a\\x.png", false, nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        f.asked.clear();
        // An image still cached from an earlier row could be returned without asking the loader,
        // and the check on asked paths would then fail.
        Image::ClearCacheForTesting();
        const auto read = ImagePropertyType::deserialize(c.text, &loader);
        ASSERT_EQ(read.has_value(), c.loads) << c.text;
        if (c.firstAsked) {
            ASSERT_FALSE(f.asked.empty()) << c.text;
        }
        // The loader is asked for the @2x variant too; only the path matters here.
        EXPECT_EQ(std::count(f.asked.begin(), f.asked.end(), std::string(c.firstAsked ? c.firstAsked : "")),
                  c.firstAsked ? 1 : 0)
            << c.text;
        if (!read)
            continue;
        ASSERT_TRUE(read->scratch);
        // The text is kept exactly as written, blanks and trailing words included, because the
        // image alone does not hold them.
        EXPECT_EQ(read->scratch->text, c.text);
        EXPECT_EQ(read->value.size, (Geometry::SizeType<float>{8, 6})) << c.text;
        EXPECT_EQ(read->value.tint.has_value(), c.tint.has_value()) << c.text;
        // EXPECT does not end the test, so both optionals are tested again before they are
        // dereferenced.
        if (read->value.tint && c.tint) {
            EXPECT_EQ(read->value.tint->ToARGB(), *c.tint) << c.text;
        }
        EXPECT_EQ(read->value.insets.has_value(), c.insets.has_value()) << c.text;
        if (read->value.insets && c.insets) {
            EXPECT_EQ(std::tie(read->value.insets->left, read->value.insets->top, read->value.insets->right,
                               read->value.insets->bottom),
                      std::tie(c.insets->left, c.insets->top, c.insets->right, c.insets->bottom))
                << c.text;
        }
    }
    EXPECT_FALSE(ImagePropertyType::deserialize("a.png", nullptr));
}

// A view in a flex parent together with a serializer that can load i.png. The files are declared
// first, so they outlive the serializer that was given their loader.
struct ImageViewScene {
    Files files;
    Util::PropertySerializer serializer;
    std::shared_ptr<View> parent = Parent();
    std::shared_ptr<Glass::ImageView> view = View::Make<Glass::ImageView>(View::Rect(0, 0, 100, 100));

    ImageViewScene()
    {
        RegisterControlsPropertyTypes();
        Private::GlobalPropertyData::RegisterAllTypes(serializer);
        files.files["i.png"] = ControlsTest::Png(12, 7);
        serializer.SetContext(files.Loader());
        parent->GetFlex().SetAlignItems(FlexAlignment::FlexStart);
        parent->AddChild(view);
    }
    // True when the text could be read as the named type and was written to the property.
    bool Set(const std::string& name, const std::string& type, const std::string& text)
    {
        return serializer.DeserializeProperty(*view->GetPropertyHolder(), String(name), String(type), String(text))
            .IsValid();
    }
    std::string Read(const std::string& name)
    {
        // Element 2 of the tuple is the text, which comes from the property and not from the
        // picture on show.
        const auto entry = serializer.SerializePropertyByName(*view->GetPropertyHolder(), String(name));
        return entry ? std::get<2>(*entry).StdString() : "<none>";
    }
};

TEST(ImageView, ImagePropertyShowsClearsAndPrintsBackAsWritten)
{
    ImageViewScene s;
    EXPECT_FALSE(s.view->GetImage());
    ASSERT_TRUE(s.Set("Image", "Optional: Glass::Image", " tint(i.png, ff0000) extra"));
    ASSERT_TRUE(s.view->GetImage());
    EXPECT_EQ(s.view->GetImage()->tint->ToARGB(), 0xFFFF0000u);
    EXPECT_EQ(s.Read("Image"), " tint(i.png, ff0000) extra");
    s.parent->LayoutIfNeeded();
    EXPECT_EQ(s.view->GetFrame().size, (Geometry::SizeType<float>{12, 7}));

    // Refused texts leave the property and the picture alone.
    EXPECT_FALSE(s.Set("Image", "Optional: Glass::Image", "missing.png"));
    // The file exists, but the property holds the optional type, so the plain type name is
    // refused.
    EXPECT_FALSE(s.Set("Image", "Glass::Image", "i.png"));
    EXPECT_EQ(s.Read("Image"), " tint(i.png, ff0000) extra");

    // Code may swap the picture without touching the property.
    s.view->SetImage(SolidImage(3, 3));
    EXPECT_EQ(s.Read("Image"), " tint(i.png, ff0000) extra");

    ASSERT_TRUE(s.Set("Image", "Optional: Glass::Image", "nullopt"));
    // This also removes the 3x3 picture that code had put in, although the property never knew of
    // it.
    EXPECT_FALSE(s.view->GetImage());
    EXPECT_TRUE(s.parent->NeedsLayout());
    s.parent->LayoutIfNeeded();
    EXPECT_EQ(s.view->GetFrame().size, (Geometry::SizeType<float>{0, 0}));
    EXPECT_EQ(s.Read("Image"), "nullopt");
}

TEST(ImageView, FlexSettersWriteTheirPropertiesWithoutALoader)
{
    ImageViewScene s;
    s.view->GetFlex().SetWidth(50);
    // The setter and the property are two ways to one value: the number 50 prints as a length in
    // px.
    EXPECT_EQ(s.view->GetPropertyValue<FlexItemProperties::Width>().ToString(), "50px");
    s.parent->LayoutIfNeeded();
    EXPECT_EQ(s.view->GetFrame().size.width, 50);

    // This serializer has no loader in its context. A path then cannot be read, while nullopt
    // needs no bytes and still works.
    Util::PropertySerializer bare;
    Private::GlobalPropertyData::RegisterAllTypes(bare);
    EXPECT_FALSE(bare.DeserializeProperty(*s.view->GetPropertyHolder(), "Image", "Optional: Glass::Image", "i.png")
                     .IsValid());
    EXPECT_TRUE(bare.DeserializeProperty(*s.view->GetPropertyHolder(), "Image", "Optional: Glass::Image", "nullopt")
                    .IsValid());
}

} // namespace
