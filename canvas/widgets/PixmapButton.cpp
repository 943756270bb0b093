/*
 * Keeps up to five images for a button and picks a base image and an overlay from the enabled and
 * pressed state at each draw. The three base images arrive through string properties, whose change
 * handlers load the path into a slot, and the normal and pressed ones also through SetImages; the
 * overlays have setters only. New images end in Invalidate, and Draw then asks the virtual getters
 * again, so the choice itself is never stored.
 */
#include "canvas/widgets/PixmapButton.h"

#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"

namespace UI {

namespace {
const char* const kNormalImage = "NormalImage";
const char* const kPressedImage = "PressedImage";
const char* const kDisabledImage = "DisabledImage";
} // namespace

PixmapButton::PixmapButton(Frame* frame, Window* parent, String name) : Button(frame, parent, std::move(name))
{
    SetDynamicLayout(0);
    const Trackable& self = *this;
    AddProperty<String>(String(kNormalImage), String("Image"), String());
    GetPropertyChangedSignal(String(kNormalImage)).Connect(self, [this] {
        OnImageProperty(kNormalImage, &PixmapButton::m_normalImage);
    });
    AddProperty<String>(String(kPressedImage), String("Image"), String());
    GetPropertyChangedSignal(String(kPressedImage)).Connect(self, [this] {
        OnImageProperty(kPressedImage, &PixmapButton::m_pressedImage);
    });
    AddProperty<String>(String(kDisabledImage), String("Image"), String());
    GetPropertyChangedSignal(String(kDisabledImage)).Connect(self, [this] {
        OnImageProperty(kDisabledImage, &PixmapButton::m_disabledImage);
    });
}

PixmapButton::~PixmapButton() = default;

// The size is the test for success: the Image is built first and dropped again when either side is
// not positive.
std::shared_ptr<Image> PixmapButton::LoadImage(const String& path)
{
    if (path.IsEmpty())
        return nullptr;
    auto image = std::make_shared<Image>(path);
    return image->GetWidth() > 0 && image->GetHeight() > 0 ? image : nullptr;
}

std::shared_ptr<Image> PixmapButton::WrapBitmap(const std::shared_ptr<DIBits>& bitmap)
{
    if (!bitmap || bitmap->size.width <= 0 || bitmap->size.height <= 0)
        return nullptr;
    return std::make_shared<Image>(bitmap);
}

// Each half is rounded before subtracting: width 20 and image width 11 give 10 - 5 = 5, not 4. An
// image larger than the area gets a negative corner and overhangs it.
Point PixmapButton::CentredIn(int width, int height, const Image& image, Point offset)
{
    return {width / 2 - image.GetWidth() / 2 + offset.x, height / 2 - image.GetHeight() / 2 + offset.y};
}

// The slot is overwritten even when loading fails, so a bad path removes the former image. Each of
// the three properties can resize the button, so the last image loaded sets its size.
void PixmapButton::OnImageProperty(const char* property, std::shared_ptr<Image> PixmapButton::*slot)
{
    this->*slot = LoadImage(PropertyHolder::GetValue<String>(String(property)).ValueOr(String()));
    // A path that does not load keeps the size the button has.
    if (m_resizeToImage && this->*slot)
        SetFixedSize((this->*slot)->GetWidth(), (this->*slot)->GetHeight());
    Invalidate();
}

void PixmapButton::SetImages(std::shared_ptr<Image> normal, std::shared_ptr<Image> pressed)
{
    m_normalImage = std::move(normal);
    m_pressedImage = std::move(pressed);
    // Callers may pass images that never went through LoadImage or WrapBitmap, hence the width
    // test. Only the normal image sets the size here, and the path properties keep their old
    // strings.
    if (m_resizeToImage && m_normalImage && m_normalImage->GetWidth() > 0)
        SetFixedSize(m_normalImage->GetWidth(), m_normalImage->GetHeight());
    Invalidate();
}

void PixmapButton::SetImages(const std::shared_ptr<DIBits>& normal, const std::shared_ptr<DIBits>& pressed)
{
    SetImages(WrapBitmap(normal), WrapBitmap(pressed));
}

void PixmapButton::SetImagePathPrefix(const String& prefix)
{
    PropertyHolder::SetValue<String>(String(kNormalImage), prefix + String("Normal.png"));
    PropertyHolder::SetValue<String>(String(kPressedImage), prefix + String("Pressed.png"));
}

void PixmapButton::SetOverlayImages(const std::shared_ptr<DIBits>& normal, const std::shared_ptr<DIBits>& pressed,
                                    Point normalOffset, Point pressedOffset)
{
    SetOverlayImages(WrapBitmap(normal), WrapBitmap(pressed), normalOffset, pressedOffset);
}

void PixmapButton::SetOverlayImages(std::shared_ptr<Image> normal, std::shared_ptr<Image> pressed, Point normalOffset,
                                    Point pressedOffset)
{
    m_normalOverlayOffset = normalOffset;
    m_pressedOverlayOffset = pressedOffset;
    m_normalOverlay = std::move(normal);
    m_pressedOverlay = std::move(pressed);
    Invalidate();
}

void PixmapButton::SetCustomDisabledAlpha(std::optional<std::uint8_t> alpha)
{
    // Alpha 0 is a valid custom value, so a separate flag marks its absence; GetDisabledAlpha then
    // returns 135.
    m_hasCustomDisabledAlpha = alpha.has_value();
    m_customDisabledAlpha = alpha.value_or(0);
    if (!IsEnabled())
        SetSubtreeAlpha(GetDisabledAlpha());
}

std::shared_ptr<Image> PixmapButton::GetCurrentImage()
{
    // A disabled button without a disabled image falls through to the other two. A pressed button
    // without a pressed image yields null, not the normal image.
    if (m_disabledImage && !IsEnabled())
        return m_disabledImage;
    return IsPressed() ? m_pressedImage : m_normalImage;
}

std::optional<std::pair<std::shared_ptr<Image>, Point>> PixmapButton::GetCurrentOverlay()
{
    // Read once, so that image, offset and shift belong to the same state.
    const bool pressed = IsPressed();
    const std::shared_ptr<Image>& overlay = pressed ? m_pressedOverlay : m_normalOverlay;
    if (!overlay)
        return std::nullopt;
    // Button height 24, overlay height 10 and offset 2 put the top at 12 - 5 + 2 = 9, or at 10
    // while pressed with the shift on.
    Point at = CentredIn(Width(), Height(), *overlay, pressed ? m_pressedOverlayOffset : m_normalOverlayOffset);
    if (pressed && m_shiftOverlayWhenPressed)
        ++at.y;
    return std::make_pair(overlay, at);
}

void PixmapButton::Draw(DrawContext& dc)
{
    if (const std::shared_ptr<Image> image = GetCurrentImage())
        dc.DrawImage(*image, Point{0, 0}, GetImageAlpha());
    if (const auto overlay = GetCurrentOverlay())
        dc.DrawImage(*overlay->first, overlay->second, GetOverlayAlpha());
    // Called past Button and last, so whatever it paints lies over the images.
    Window::Draw(dc);
}

} // namespace UI
