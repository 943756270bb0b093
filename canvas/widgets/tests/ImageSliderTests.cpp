/*
 * Checks the geometry, painting and mouse handling of a slider drawn from images. A scene writes
 * small solid images, installs platform services that record text entries, and builds one slider
 * under a black root. Tests set properties by name, draw the slider into memory and look for the
 * first and last pixel of a known colour along one line, which gives the extent of handle, fill or
 * track. The length of the handle image is taken off the range of positions, so the order of
 * setting image and position matters throughout.
 */
#include "canvas/widgets/ImageSlider.h"

#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/Properties/PropertySerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ImageSliderTests {

namespace {

using UI::ImageSlider;
using WidgetTest::checked_value;
using WidgetTest::Point;
using WidgetTest::Rect;
using WidgetTest::String;

// The constants are alpha, red, green, blue, while the image list below spells red, green, blue,
// alpha: 204060ff there is 0xFF204060 here.
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kTrack = 0xFF204060u;
constexpr std::uint32_t kFill = 0xFF40C040u;
constexpr std::uint32_t kHandle = 0xFFF0F0F0u;
constexpr std::uint32_t kDisabledHandle = 0xFF808080u;

// Solid images: a 20 x 20 handle (and a grey one for the disabled state), a 120 x 20 track, a
// 100 x 20 and a 20 x 100 fill.
const char* const kImages = "handle.png 20 20 f0f0f0ff\n"
                            "handle-off.png 20 20 808080ff\n"
                            "track.png 120 20 204060ff\n"
                            "fill.png 100 20 40c040ff\n"
                            "fill-tall.png 20 100 40c040ff\n";

// Records the in-place entries asked for and cancels them.
class EntryLog : public UI::Native::PlatformSupportFactoryHeadless {
public:
    unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
    {
        // A copy is kept, so a test can read the entry after the call is over. Answering with a
        // cancel ends the entry at once, without waiting for input.
        entries.push_back(entry);
        return UI::Native::TextEntryCancelled;
    }
    std::vector<UI::Native::NativeTextEntry> entries;
};

// One slider under a 200 x 200 root, with the recording services installed for the scene's
// lifetime. Tests reach the recorded entries through the platform pointer, which does not own the
// object.
struct ImageSliderScene : WidgetTest::WidgetScene {
    ControlTest::ImageFolder images{kImages};
    CanvasTest::TestWindow* root;
    ImageSlider* slider;
    EntryLog* platform = nullptr;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;

    explicit ImageSliderScene(Rect rect = {0, 119, 0, 19})
    {
        auto entry = std::make_unique<EntryLog>();
        platform = entry.get();
        previous = entry.release();
        // The swap exchanges the installed services with the pointer: from here on it holds the
        // ones that were there before.
        UI::Native::SwapPlatformSupport(previous);
        root = new CanvasTest::TestWindow(&frame, nullptr, "root", Rect{0, 199, 0, 199}, kBlack);
        slider = new ImageSlider(&frame, root, String("slider"));
        // The rectangle includes both ends and the call wants sizes, so {0, 119, 0, 19} becomes
        // 120 x 20.
        slider->SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    }
    ~ImageSliderScene()
    {
        // The windows go while the recording services are still installed. The second swap then
        // puts the earlier services back and leaves the recording ones in the pointer, which is
        // what gets deleted.
        delete root;
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
    void Set(const char* property, const char* value) { slider->SetValue<String>(String(property), String(value)); }
    // The slider alone, drawn on black.
    std::unique_ptr<UI::OffscreenMemoryDrawContext> Draw()
    {
        // The readout stays hidden after this, also for later drawings of the same scene.
        slider->GetReadout()->Hide();
        return WidgetTest::DrawInto(slider, {slider->Width(), slider->Height()});
    }
    // The columns (or rows) of a line through the drawing that have the colour.
    static std::vector<int> Span(const UI::OffscreenMemoryDrawContext& dc, std::uint32_t colour, bool vertical,
                                 int across)
    {
        // Gives the first and last match, or an empty list when there is none; a single pixel
        // gives the same number twice. A gap in between goes unnoticed, which lets a test find the
        // whole track although the handle covers part of it. The fixed coordinate is the row for a
        // horizontal line and the column for a vertical one.
        const auto buffer = dc.GetBuffer();
        std::vector<int> found;
        const int length = vertical ? buffer->size.height : buffer->size.width;
        for (int i = 0; i < length; ++i) {
            const int x = vertical ? across : i, y = vertical ? i : across;
            // Alpha is forced to opaque on the drawn pixel, so the comparison rests on red, green
            // and blue alone. The colour passed in must therefore have full alpha, or nothing
            // matches.
            if ((buffer->bits[y * buffer->stride + x] | 0xFF000000u) == colour)
                found.push_back(i);
        }
        return found.empty() ? found : std::vector<int>{found.front(), found.back()};
    }
};

} // namespace

// A 120 pixel slider with a 20 pixel handle has 120 - 20 = 100 positions of travel. Horizontally
// the handle starts at the position itself; vertically the minimum is at the bottom, so it starts
// at 100 - position: position 25 gives rows 75 to 94.
TEST(ImageSlider, HandleFollowsThePositionFromTheMinimumEnd)
{
    struct Case {
        bool vertical;
        unsigned position;
        int expectedStart;
    };
    for (const Case c : {Case{false, 50, 50}, Case{false, 100, 100}, Case{false, 0, 0}, Case{true, 100, 0},
                         Case{true, 0, 100}, Case{true, 25, 75}}) {
        ImageSliderScene s(c.vertical ? Rect{0, 19, 0, 119} : Rect{0, 119, 0, 19});
        if (c.vertical)
            s.slider->SetValue<UI::Orientation>(String("Orientation"), UI::Vertical);
        s.Set("Handle Image", "handle.png");
        // The geometry is given again after the orientation and the image, so the expected numbers
        // do not depend on what either did to the rectangle.
        s.slider->SetGeometry(0, 0, c.vertical ? 20 : 120, c.vertical ? 120 : 20);
        EXPECT_EQ(s.slider->GetRange(), 100u);
        s.slider->SetPosition(c.position);
        const auto dc = s.Draw();
        EXPECT_EQ(ImageSliderScene::Span(*dc, kHandle, c.vertical, 10),
                  (std::vector<int>{c.expectedStart, c.expectedStart + 19}))
            << c.vertical << " " << c.position;
    }
}

TEST(ImageSlider, GripPointDecidesWherePressesLandAndWhatIsOnTheHandle)
{
    // The handle covers columns 50 to 69 and its grip point is 10 pixels in. A press at x 60 is 50
    // after the grip is taken off, and horizontally one more is added, giving 51. The hit range
    // likewise begins one pixel before the image, at 49, and ends with it at 69.
    ImageSliderScene s;
    s.Set("Handle Image", "handle.png");
    s.slider->SetValue<unsigned int>(String("Handle Center Offset"), 10u);
    s.slider->SetPosition(50);
    EXPECT_EQ(s.slider->PositionFromPoint({60, 5}, false), 51);
    for (const auto& [x, on] : std::vector<std::pair<int, bool>>{{48, false}, {49, true}, {69, true}, {70, false}})
        EXPECT_EQ(s.slider->IsPointOnHandle({x, 5}), on) << x;

    ImageSliderScene v(Rect{0, 19, 0, 119});
    v.slider->SetValue<UI::Orientation>(String("Orientation"), UI::Vertical);
    v.slider->SetGeometry(0, 0, 20, 120);
    v.Set("Handle Image", "handle.png");
    v.slider->SetValue<unsigned int>(String("Handle Center Offset"), 10u);
    v.slider->SetPosition(50);
    // With a range of 100 the offset from the top is 100 - 50 = 50. A press at y 60 less the grip
    // of 10 is offset 50, thus position 50, without the extra one of the horizontal case. The hit
    // range is shifted too: it starts with the image at 50 and ends one row past it, at 70.
    EXPECT_EQ(v.slider->GetHandleOffset(), 50);
    EXPECT_EQ(v.slider->PositionFromPoint({5, 60}, false), 50);
    for (const auto& [y, on] : std::vector<std::pair<int, bool>>{{49, false}, {50, true}, {70, true}, {71, false}})
        EXPECT_EQ(v.slider->IsPointOnHandle({5, y}), on) << y;
}

// Without a handle image the handle offset is the position, so each case names the offset.
TEST(ImageSlider, TrackFillRunsFromTheMinimumOrTheCentreToTheGripPoint)
{
    // The grip point is handleOffset + centerOffset. Unipolar: from the track offset 4 to 50 + 10
    // = 60. Bipolar fills start at 50, the middle of the 100 pixel fill image and not of the 120
    // pixel slider: grip 40 gives 40 to 50, grip 70 gives 50 to 70, and grip 50 leaves one pixel.
    // With a track offset of 12 the grip is not used: the fill ends at 12 + 30 = 42, and with -3
    // at -3 + 30 = 27. The vertical image ends at row 99, so its unipolar fill runs from the grip
    // down to 99.
    struct Case {
        const char* mode;
        bool vertical;
        Point trackOffset;
        unsigned centerOffset;
        unsigned handleOffset;
        std::vector<int> span; // in slider pixels along the axis; empty: nothing drawn
    };
    const Case cases[] = {
        {"Unipolar", false, {4, 0}, 10, 50, {4, 60}},
        {"Bipolar", false, {0, 0}, 10, 30, {40, 50}},
        {"Bipolar", false, {0, 0}, 10, 60, {50, 70}},
        {"Bipolar", false, {0, 0}, 10, 40, {50, 50}},
        // An offset past the grip point, or before the track, leaves the fill at the handle offset.
        {"Unipolar", false, {12, 0}, 10, 30, {12, 42}},
        {"Unipolar", false, {-3, 0}, 10, 30, {0, 27}},
        // Vertical fills grow upward from the bottom of the fill image.
        {"Unipolar", true, {0, 0}, 0, 30, {30, 99}},
        {"Bipolar", true, {0, 0}, 0, 20, {20, 50}},
        {"Bipolar", true, {0, 0}, 0, 90, {50, 90}},
    };
    for (const Case& c : cases) {
        ImageSliderScene s(c.vertical ? Rect{0, 19, 0, 119} : Rect{0, 119, 0, 19});
        if (c.vertical) {
            s.slider->SetValue<UI::Orientation>(String("Orientation"), UI::Vertical);
            s.slider->SetGeometry(0, 0, 20, 120);
        }
        s.Set("Track Fill Image", c.vertical ? "fill-tall.png" : "fill.png");
        s.slider->SetValue<Point>(String("Track Offset"), c.trackOffset);
        s.slider->SetValue<unsigned int>(String("Handle Center Offset"), c.centerOffset);
        // The mode is kept as text so that a failing case can print it; its first letter chooses
        // the enumerator.
        s.slider->SetValue<ImageSlider::TrackFillMode>(
            String("Track Fill Mode"), c.mode[0] == 'U' ? ImageSlider::Unipolar : ImageSlider::Bipolar);
        // The expected spans hold for the full range of 120, which needs a slider without a handle
        // image. The case stops here if that is not so.
        ASSERT_EQ(s.slider->GetRange(), 120u);
        // Vertical offsets count down from the top: offset = 120 - position.
        s.slider->SetPosition(c.vertical ? 120 - c.handleOffset : c.handleOffset);
        ASSERT_EQ(s.slider->GetHandleOffset(), static_cast<int>(c.handleOffset));
        EXPECT_EQ(ImageSliderScene::Span(*s.Draw(), kFill, c.vertical, 10), c.span)
            << c.mode << " " << c.vertical << " " << c.handleOffset << " offset " << c.trackOffset.x;
    }
}

// Follows one slider at position 50 through disabling, a disabled image and enabling again. The
// handle occupies columns 50 to 69 throughout, so a change in the drawing comes from the state and
// not from a move.
TEST(ImageSlider, DisabledSliderSwapsTheHandleHidesTheFillAndDimsOnlyTheReadout)
{
    ImageSliderScene s;
    s.Set("Track Image", "track.png");
    s.Set("Track Fill Image", "fill.png");
    s.Set("Handle Image", "handle.png");
    s.slider->SetPosition(50);
    s.slider->SetEnabled(false);
    EXPECT_FALSE(s.slider->GetReadout()->IsEnabled());
    // The dimming is applied to the readout window alone; the slider keeps full alpha, so its
    // images are drawn with their plain colours and can be found by exact match.
    EXPECT_EQ(s.slider->GetReadout()->GetSubtreeAlpha(), 90);
    EXPECT_EQ(s.slider->GetSubtreeAlpha(), 255);
    EXPECT_EQ(s.slider->GetEffectiveAlpha(), 255);
    // No disabled image: the normal handle, on the track, without the fill.
    auto dc = s.Draw();
    EXPECT_EQ(ImageSliderScene::Span(*dc, kHandle, false, 10), (std::vector<int>{50, 69}));
    EXPECT_TRUE(ImageSliderScene::Span(*dc, kFill, false, 10).empty());
    // The track shows on both sides of the handle, so its first and last columns are those of the
    // whole slider.
    EXPECT_EQ(ImageSliderScene::Span(*dc, kTrack, false, 10), (std::vector<int>{0, 119}));
    s.Set("Disabled Handle Image", "handle-off.png");
    dc = s.Draw();
    EXPECT_TRUE(ImageSliderScene::Span(*dc, kHandle, false, 10).empty());
    EXPECT_EQ(ImageSliderScene::Span(*dc, kDisabledHandle, false, 10), (std::vector<int>{50, 69}));
    s.slider->SetValue<bool>(String("Draw Track Fill When Disabled"), true);
    // The fill reaches as far as the handle, which is painted over it from column 50, so the last
    // visible fill column is 49.
    EXPECT_EQ(ImageSliderScene::Span(*s.Draw(), kFill, false, 10), (std::vector<int>{0, 49}));
    s.slider->SetEnabled(true);
    EXPECT_TRUE(s.slider->GetReadout()->IsEnabled());
    EXPECT_EQ(s.slider->GetReadout()->GetSubtreeAlpha(), 255);
    // The disabled image is still set, but an enabled slider goes back to the normal one.
    EXPECT_EQ(ImageSliderScene::Span(*s.Draw(), kHandle, false, 10), (std::vector<int>{50, 69}));
}

TEST(ImageSlider, FillColourTintsTheFillImageWhicheverComesFirst)
{
    // Red at half alpha over black would come out near 0x800000. The test expects full red, which
    // shows that the alpha is dropped.
    const std::uint32_t tint = 0x80FF0000u; // its alpha is not used
    ImageSliderScene s;
    // Without a handle image the range is 120, so this is the maximum. The fill image is 100 wide
    // and limits the fill to columns 0 to 99.
    s.slider->SetPosition(120);
    s.slider->SetValue<checked_value<unsigned int>>(String("Track Fill Color"), checked_value<unsigned int>(tint));
    s.Set("Track Fill Image", "fill.png");
    EXPECT_EQ(ImageSliderScene::Span(*s.Draw(), 0xFFFF0000u, false, 10), (std::vector<int>{0, 99}));
    // The first colour was set before the image was loaded; this one arrives after it and has to
    // recolour the image already there.
    s.slider->SetValue<checked_value<unsigned int>>(String("Track Fill Color"), checked_value<unsigned int>(0xFF0000FFu));
    EXPECT_EQ(ImageSliderScene::Span(*s.Draw(), 0xFF0000FFu, false, 10), (std::vector<int>{0, 99}));
    // Unsetting keeps the tint until a new image loads.
    s.slider->SetValue<checked_value<unsigned int>>(String("Track Fill Color"), checked_value<unsigned int>());
    EXPECT_EQ(ImageSliderScene::Span(*s.Draw(), 0xFF0000FFu, false, 10), (std::vector<int>{0, 99}));
    // Going by way of another file makes both assignments real changes of the property. With no
    // colour set any more, the image returns in its own colour.
    s.Set("Track Fill Image", "fill-tall.png");
    s.Set("Track Fill Image", "fill.png");
    EXPECT_EQ(ImageSliderScene::Span(*s.Draw(), kFill, false, 10), (std::vector<int>{0, 99}));
}

// The slider is at its minimum, so the handle covers about the first 20 columns: x 90 is off it
// and x 5 is on it.
TEST(ImageSlider, OnlyHandleClicksPassButTheReadoutStillOpensTheEditor)
{
    ImageSliderScene s;
    s.Set("Handle Image", "handle.png");
    s.slider->SetValue<unsigned int>(String("Handle Center Offset"), 10u);
    s.slider->SetValue<bool>(String("Only Handle Is Clickable"), true);
    int doubles = 0;
    s.slider->DoubleClicked.Connect(*s.slider, [&] { ++doubles; });
    // A press off the handle must be refused without taking the mouse capture, and a double click
    // there must not raise the signal; the count of 1 further down covers both double clicks.
    EXPECT_FALSE(s.slider->OnLeftMouseDown({90, 5}, 1));
    EXPECT_FALSE(s.slider->OnLeftMouseDoubleClick({90, 5}, 1));
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
    EXPECT_TRUE(s.slider->OnLeftMouseDoubleClick({5, 5}, 1));
    EXPECT_EQ(doubles, 1);
    EXPECT_TRUE(s.slider->OnLeftMouseDown({5, 5}, 1));
    EXPECT_EQ(s.frame.GetCaptureWindow(), s.slider);
    // The release ends the press that took the capture before the readout is tried.
    s.slider->OnLeftMouseUp({5, 5}, 0);

    // The readout is a wider window than the editor, which stays 36 wide at the readout's centre.
    s.slider->SetValue<unsigned int>(String("Readout Fixed Width"), 50u);
    EXPECT_EQ(s.slider->GetReadout()->Width(), 50);
    // The signal is raised on the readout itself and does not pass through the slider's mouse
    // methods, so the restriction to the handle, still on here, does not stop it.
    s.slider->GetReadout()->DoubleClicked.Emit();
    ASSERT_EQ(s.platform->entries.size(), 1u);
    EXPECT_EQ(s.platform->entries[0].width, 36);
    // The entry's position is the centre of the readout, not its corner, in screen coordinates:
    // the readout's rectangle in the frame plus the frame's origin on the screen.
    const Rect r = s.slider->GetReadout()->GetFrameRect();
    const Point centre{r.left + r.Width() / 2, r.top + r.Height() / 2};
    EXPECT_EQ(s.platform->entries[0].position, UI::Native::PlatformSupport::GetFrameScreenOrigin(s.frame) + centre);
}

TEST(ImageSlider, VerticalReadoutIsCentredUnderTheSlider)
{
    ImageSliderScene s(Rect{40, 59, 10, 129});
    s.slider->SetValue<UI::Orientation>(String("Orientation"), UI::Vertical);
    s.slider->SetGeometry(40, 10, 20, 120);
    s.slider->SetReadoutText(String("12"));
    const Rect readout = s.slider->GetReadout()->GetRect();
    // The readout area is 30 wide from the slider's left edge (10 + 5 - 15) and starts at its bottom.
    EXPECT_EQ(readout.Width(), 36);
    // The two widths less one are 29 and 35, so the readout starts (29 - 35) / 2 = -3 pixels from
    // the slider, at x 37. Its top is 10 + 120 = 130, the first row below the slider. These are
    // root coordinates, as the readout is the slider's sibling.
    EXPECT_EQ(readout.left, 40 + (29 - 35) / 2);
    EXPECT_EQ(readout.top, 130);
    EXPECT_EQ(s.slider->GetReadout()->GetParent(), s.root);
    EXPECT_EQ(s.slider->GetReadout()->GetDynamicLayout(), 0);
    // The fallback is true, so the check also fails if the property is missing.
    EXPECT_FALSE(s.slider->GetReadout()->GetValue<bool>(String("SaveWidth")).ValueOr(true));
}

TEST(ImageSlider, AnImageThatDoesNotLoadCountsAsNone)
{
    ImageSliderScene s;
    s.Set("Handle Image", "handle.png");
    EXPECT_EQ(s.slider->GetRange(), 100u);
    s.Set("Handle Image", "missing.png");
    // The failed load drops the earlier handle instead of keeping it, and the range grows back
    // from 100 to 120.
    EXPECT_EQ(s.slider->GetRange(), 120u);
    s.Set("Track Image", "missing.png");
    const auto dc = s.Draw();
    EXPECT_EQ(ImageSliderScene::Span(*dc, kBlack, false, 10), (std::vector<int>{0, 119}));
    // The enumerations are registered once per canvas and read by name.
    Util::PropertySerializer& serializer = s.canvas.GetPropertySerializer();
    EXPECT_TRUE(serializer.IsTypeRegistered(String("Track Fill Mode")));
    // A name that is already registered is refused. Building a second slider on the same canvas
    // runs into the same names and has to cope with that.
    EXPECT_FALSE(serializer.RegisterNamedEnumType<ImageSlider::TrackFillMode>(String("Track Fill Mode"), {}));
    auto* second = new ImageSlider(&s.frame, s.root, String("second"));
    EXPECT_TRUE(serializer.IsTypeRegistered(String("Orientation")));
    (void)second;
}

// Track, bipolar fill and handle drawn together, enabled and disabled, both orientations.
TEST(ImageSlider, DrawingMatchesTheGoldenImage)
{
    ImageSliderScene s;
    s.root->SetGeometry(0, 0, 150, 150);
    // Shared by the three sliders. The orientation follows from the shape: taller than wide is
    // vertical. The vertical slider uses the tall fill image as its track too, and the colour
    // given to the fill sets the two apart.
    auto setUp = [&](ImageSlider* slider, Rect rect, unsigned position) {
        const bool vertical = rect.Height() > rect.Width();
        if (vertical)
            slider->SetValue<UI::Orientation>(String("Orientation"), UI::Vertical);
        slider->SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        slider->SetValue<String>(String("Track Image"), String(vertical ? "fill-tall.png" : "track.png"));
        slider->SetValue<String>(String("Track Fill Image"), String(vertical ? "fill-tall.png" : "fill.png"));
        slider->SetValue<checked_value<unsigned int>>(String("Track Fill Color"),
                                                      checked_value<unsigned int>(0xFFE0A000u));
        slider->SetValue<ImageSlider::TrackFillMode>(String("Track Fill Mode"), ImageSlider::Bipolar);
        slider->SetValue<String>(String("Handle Image"), String("handle.png"));
        slider->SetValue<String>(String("Disabled Handle Image"), String("handle-off.png"));
        slider->SetValue<unsigned int>(String("Handle Center Offset"), 10u);
        slider->SetPosition(position);
        slider->GetReadout()->Hide();
    };
    // At position 80 the grip is at 80 + 10 = 90, so the fill covers 50 to 90 within the slider.
    setUp(s.slider, Rect{5, 124, 5, 24}, 80);
    auto* off = new ImageSlider(&s.frame, s.root, String("off"));
    setUp(off, Rect{5, 124, 30, 49}, 20);
    // Disabled, this one shows the grey handle and no fill.
    off->SetEnabled(false);
    auto* up = new ImageSlider(&s.frame, s.root, String("up"));
    // Position 20 counts from the bottom: the handle starts at row 100 - 20 = 80, the grip is at
    // 90, and the fill covers rows 50 to 90.
    setUp(up, Rect{128, 147, 5, 124}, 20);
    XqTest::CompareWithGolden("image-sliders.png", *WidgetTest::DrawInto(s.root, {150, 150}));
}

} // namespace ImageSliderTests
