/*
 * Draws a slider from pictures: a track, a fill cut to the handle's position and the handle
 * itself, with a readout label beside them. The look settings are named properties, whose change
 * handlers update members, load pictures and repaint. Range and position come from the Slider
 * base, and UpdateHandleSize gives it the size of the handle picture. GetHandleOffset turns the
 * position into pixels for both Draw and DrawTrackFill, so handle and fill move together. The
 * mouse overrides can limit presses to the handle before they pass them to the base.
 */
#include "canvas/widgets/ImageSlider.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/SliderPropertyTypes.h"
#include "canvas/widgets/Text.h"
#include "controller/Properties/PropertySerializer.h"

namespace UI {

using XqCore::Private::checked_value;

namespace {

// Serves as the starting width of the readout, the default of its width property and the width of
// the edit field.
constexpr int kReadoutWidth = 36;
constexpr std::uint8_t kDisabledReadoutAlpha = 90;

// The names for orientation and fill mode serve twice, as the property's name and as the name of
// its registered type.
const char* const kOrientation = "Orientation";
const char* const kHandleImage = "Handle Image";
const char* const kDisabledHandleImage = "Disabled Handle Image";
const char* const kHandleCenterOffset = "Handle Center Offset";
const char* const kTrackImage = "Track Image";
const char* const kFillImage = "Track Fill Image";
const char* const kFillMode = "Track Fill Mode";
const char* const kTrackOffset = "Track Offset";
const char* const kFillColor = "Track Fill Color";
const char* const kReadoutFixedWidth = "Readout Fixed Width";
const char* const kOnlyHandle = "Only Handle Is Clickable";
const char* const kFillWhenDisabled = "Draw Track Fill When Disabled";

} // namespace

ImageSlider::ImageSlider(Frame* frame, Window* parent, String name)
    : Slider(frame, parent, std::move(name), Horizontal)
{
    // The serializer belongs to the canvas and is shared, so each enum type is registered only if
    // no earlier slider did it. This comes before the properties that use these types are added.
    if (Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr) {
        Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
        if (!serializer.IsTypeRegistered(kOrientation))
            serializer.RegisterNamedEnumType<Orientation>(kOrientation, OrientationNames());
        if (!serializer.IsTypeRegistered(kFillMode))
            serializer.RegisterNamedEnumType<TrackFillMode>(kFillMode, fillModeNames);
    }

    const Trackable& self = *this;
    auto connect = [&](const char* property, auto reaction) {
        GetPropertyChangedSignal(property).Connect(self, reaction);
    };
    AddProperty(kOrientation, kOrientation, Horizontal);
    connect(kOrientation, [this] {
        SetOrientation(PropertyHolder::GetValue<Orientation>(kOrientation).ValueOr(Horizontal));
        // The other orientation measures the other side of the handle picture, so the size is
        // taken again.
        UpdateHandleSize();
    });
    AddProperty(kHandleImage, "Image", "");
    connect(kHandleImage, [this] {
        handleImage = LoadImage(kHandleImage);
        UpdateHandleSize();
        Invalidate();
    });
    AddProperty(kDisabledHandleImage, "Image", "");
    connect(kDisabledHandleImage, [this] {
        disabledHandleImage = LoadImage(kDisabledHandleImage);
        Invalidate();
    });
    AddProperty(kHandleCenterOffset, "UInt", 0u);
    connect(kHandleCenterOffset, [this] {
        handleCenterOffset = PropertyHolder::GetValue<unsigned int>(kHandleCenterOffset).ValueOr(0u);
        Invalidate();
    });
    AddProperty(kTrackImage, "Image", "");
    connect(kTrackImage, [this] {
        trackImage = LoadImage(kTrackImage);
        Invalidate();
    });
    AddProperty(kFillImage, "Image", "");
    connect(kFillImage, [this] {
        fillImage = LoadImage(kFillImage);
        // Picture and colour can arrive in either order. This handler tints a new picture with a
        // known colour, and the colour's handler tints a picture already loaded.
        if (fillImage && fillColor.valid)
            fillImage->SetColorOverlay(fillColor.value);
        Invalidate();
    });
    AddProperty(kFillMode, kFillMode, Unipolar);
    connect(kFillMode, [this] {
        fillMode = PropertyHolder::GetValue<TrackFillMode>(kFillMode).ValueOr(Unipolar);
        Invalidate();
    });
    AddProperty(kTrackOffset, "Point", Point{0, 0});
    connect(kTrackOffset, [this] {
        trackOffset = PropertyHolder::GetValue<Point>(kTrackOffset).ValueOr(Point{0, 0});
        Invalidate();
    });
    AddProperty(kFillColor, "Checked Color", checked_value<unsigned int>());
    connect(kFillColor, [this] {
        fillColor = PropertyHolder::GetValue<checked_value<unsigned int>>(kFillColor).ValueOr({});
        if (fillColor.valid && fillImage)
            fillImage->SetColorOverlay(fillColor.value);
        Invalidate();
    });
    AddProperty(kReadoutFixedWidth, "UInt", static_cast<unsigned int>(kReadoutWidth));
    connect(kReadoutFixedWidth, [this] {
        GetReadout()->SetFixedWidth(
            static_cast<int>(PropertyHolder::GetValue<unsigned int>(kReadoutFixedWidth).ValueOr(0u)));
    });
    AddProperty(kOnlyHandle, "Bool", false);
    connect(kOnlyHandle, [this] { onlyHandleClickable = PropertyHolder::GetValue<bool>(kOnlyHandle); });
    AddProperty(kFillWhenDisabled, "Bool", false);
    connect(kFillWhenDisabled, [this] {
        drawFillWhenDisabled = PropertyHolder::GetValue<bool>(kFillWhenDisabled).ValueOr(false);
        Invalidate();
    });

    // No handler has run yet, so this first call sets a handle size of 0 and the matching range.
    UpdateHandleSize();
    SetDynamicLayout(0);

    Text* readout = GetReadout();
    readout->SetEnabled(true);
    readout->DoubleClicked.Connect(self, [this] { OnReadoutDoubleClicked(); });
    readout->SetDynamicLayout(0);
    // The width is fixed rather than fitted to the text, so a change from "9" to "100" does not
    // resize the readout.
    readout->DisableAutoSize();
    readout->SetFixedWidth(kReadoutWidth);
    readout->DisablePositionSaving();
    readout->DisableSizeSaving();
}

ImageSlider::~ImageSlider()
{
    fillImage.reset();
    trackImage.reset();
    disabledHandleImage.reset();
    handleImage.reset();
}

// Returns null for an unset property, an empty path or a picture that fails to load, so callers
// need only test the pointer.
std::shared_ptr<Image> ImageSlider::LoadImage(const char* property) const
{
    const checked_value<String> path = PropertyHolder::GetValue<String>(property);
    if (!path.valid || path.value.IsEmpty())
        return nullptr;
    auto image = std::make_shared<Image>(path.value);
    // A file that does not load would give the handle a size of -1 and the track one place too many.
    if (image->GetWidth() < 0 || image->GetHeight() < 0)
        return nullptr;
    return image;
}

// Measures the handle along its direction of travel: a picture 20 wide and 30 high counts as 20
// when horizontal and 30 when vertical. Without a picture the size is 0. The range is updated
// afterwards, once the new size is stored.
void ImageSlider::UpdateHandleSize()
{
    int size = 0;
    if (handleImage)
        size = IsVertical(GetOrientation()) ? handleImage->GetHeight() : handleImage->GetWidth();
    SetHandleSizeMember(size);
    UpdateRange();
}

// Gives the handle's leading edge in pixels from the left or the top. Horizontally, a width of
// 200, a handle of 20 and position 50 in a range of 100 give 180 * 0.5 = 90.
int ImageSlider::GetHandleOffset()
{
    const unsigned int range = GetRange();
    // A range of 0 has a single place, at the start.
    const float f = range == 0 ? 0.0f : static_cast<float>(GetPosition()) / static_cast<float>(range);
    if (IsVertical(GetOrientation())) {
        const int hh = handleImage ? handleImage->GetHeight() : 0;
        // Vertical sliders have their start at the bottom, so the fraction is reversed: a height
        // of 200, a handle of 20 and a fraction of 0.25 give 180 * 0.75 = 135.
        return static_cast<int>(static_cast<float>(Height() - hh) * (1.0f - f));
    }
    const int hw = handleImage ? handleImage->GetWidth() : 0;
    return static_cast<int>(static_cast<float>(Width() - hw) * f);
}

std::shared_ptr<Image> ImageSlider::GetCurrentHandleImage()
{
    // Without a disabled picture the normal one is used, so a disabled slider still shows its
    // handle.
    if (!IsEnabled() && disabledHandleImage)
        return disabledHandleImage;
    return handleImage;
}

void ImageSlider::Draw(DrawContext& dc)
{
    Window::Draw(dc);
    // Held for the whole draw, so a reaction that replaces one cannot free it under us.
    const std::shared_ptr<Image> track = trackImage;
    // The order matters: the fill covers the track, and the handle lies on top of both.
    if (track)
        dc.DrawImage(*track, trackOffset, 255);
    if (fillImage && (drawFillWhenDisabled || IsEnabled()))
        DrawTrackFill(dc);
    if (const std::shared_ptr<Image> handle = GetCurrentHandleImage()) {
        // Worked out from the normal handle picture, even when the disabled one is drawn.
        const int offset = GetHandleOffset();
        dc.DrawImage(*handle, IsVertical(GetOrientation()) ? Point{0, offset} : Point{offset, 0}, 255);
    }
}

// Draws only the part of the fill picture that the handle's position calls for. The source
// rectangle selects the part, and shift moves it by the amount cut off in front, so each pixel
// lands where the whole picture would have put it.
void ImageSlider::DrawTrackFill(DrawContext& dc)
{
    const std::shared_ptr<Image> fill = fillImage;
    if (!fill)
        return;
    const bool vertical = IsVertical(GetOrientation());
    const int fw = fill->GetWidth();
    const int fh = fill->GetHeight();
    const int c = vertical ? trackOffset.y : trackOffset.x;
    const int u = GetHandleOffset();
    const std::uint32_t k = handleCenterOffset;
    Rect source{0, fw - 1, 0, fh - 1};
    Point shift{0, 0};
    // Unsigned, so that an offset before the track or past the grip point leaves d at the handle.
    const int d = static_cast<std::uint32_t>(c) <= k ? u + (static_cast<int>(k) - c) : u;
    if (fillMode == Unipolar) {
        if (vertical) {
            // A vertical fill runs from the grip down to the bottom, a horizontal one from the
            // left edge to the grip.
            source.top = d;
            shift = {0, d};
        } else {
            source.right = d;
        }
    } else if (fillMode == Bipolar) {
        const int m = vertical ? fh / 2 : fw / 2;
        // The fill spans centre and grip, smaller end first. With a picture 200 long, a centre
        // offset of 10 and a track offset of 4, a handle at 120 gives 130 > 104 and fills 100 to
        // 126; a handle at 90 fills 96 to 100.
        const bool pastCentre = static_cast<std::uint32_t>(u) + k > static_cast<std::uint32_t>(m + c);
        const int from = pastCentre ? m : d;
        const int to = pastCentre ? d : m;
        if (vertical) {
            source.top = from;
            source.bottom = to;
            shift = {0, from};
        } else {
            source.left = from;
            source.right = to;
            shift = {from, 0};
        }
    } else {
        // An unknown mode draws no fill.
        return;
    }
    dc.DrawImage(*fill, source, trackOffset + shift, GetEffectiveAlpha());
}

void ImageSlider::OnEnabledChanged(bool enabled)
{
    Text* readout = GetReadout();
    readout->SetEnabled(enabled);
    readout->SetSubtreeAlpha(enabled ? 255 : kDisabledReadoutAlpha);
}

bool ImageSlider::OnLeftMouseDown(Point point, int modifiers)
{
    // A press beside the handle is reported as not handled, and the base never sees it.
    if (onlyHandleClickable == true && !IsPointOnHandle(point))
        return false;
    return Slider::OnLeftMouseDown(point, modifiers);
}

bool ImageSlider::OnLeftMouseDoubleClick(Point point, int modifiers)
{
    if (onlyHandleClickable == true && !IsPointOnHandle(point))
        return false;
    return Slider::OnLeftMouseDoubleClick(point, modifiers);
}

// The readout is a window of its own, so its double click is replayed on the slider at the centre
// of the readout area. Calling the base version directly skips the handle-only test, which that
// point would normally fail.
void ImageSlider::OnReadoutDoubleClicked()
{
    const Rect r = IsVertical(GetOrientation()) ? GetVerticalReadoutRect() : GetHorizontalReadoutRect();
    const Point centre{r.left + r.Width() / 2, r.top + r.Height() / 2};
    Slider::OnLeftMouseDoubleClick(centre, 0);
}

void ImageSlider::GetHandleExtents(int& before, int& after)
{
    before = static_cast<int>(handleCenterOffset);
    after = static_cast<int>(handleCenterOffset);
}

// The result is not the full picture size: with a handle size of 30 and a centre offset of 10 it
// is 20 when vertical and 10 when horizontal.
int ImageSlider::GetHandleSize()
{
    const int k = static_cast<int>(handleCenterOffset);
    return IsVertical(GetOrientation()) ? GetHandleSizeMember() - k : k;
}

void ImageSlider::GetReadoutEditPlacement(int& width, Point& anchor)
{
    width = kReadoutWidth;
    const Text* readout = GetReadout();
    const Point at = readout->GetFramePosition();
    const Point self = GetFramePosition();
    // The readout's centre relative to this slider: a readout 36 wide at frame x 120, in a slider
    // at 100, gives 18 + 120 - 100 = 38.
    anchor = {readout->Width() / 2 + at.x - self.x, readout->Height() / 2 + at.y - self.y};
}

void ImageSlider::LayoutReadoutVertical()
{
    Text* readout = GetReadout();
    if (!readout)
        return;
    const Rect r = GetVerticalReadoutRect();
    const Rect t = readout->GetRect();
    // Half the difference of the two spans centres the readout: an area from 0 to 49 and a readout
    // from 0 to 35 give (49 - 35) / 2 = 7.
    const int x = r.left + ((r.right - r.left) - (t.right - t.left)) / 2;
    const int y = r.top + ((r.bottom - r.top) - (t.bottom - t.top)) / 2;
    // The area is in the slider's coordinates, but the readout is placed in those of its parent,
    // so the point is converted first.
    const Point p = ToReadoutParent({x, y});
    readout->SetGeometry(p.x, p.y, readout->Width(), readout->Height());
}

} // namespace UI
