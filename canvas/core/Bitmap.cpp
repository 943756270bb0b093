/*
 * Shows an image in a window and turns mouse presses into signals. Every constructor ends in init,
 * which registers the properties and connects their changes to ReloadImage and UpdateOverlay.
 * SetImage and the "Image" property replace the same m_image, which Draw reads on each paint, and
 * a window without an image draws nothing.
 */
#include "canvas/core/Bitmap.h"

#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"

namespace UI {

Bitmap::Bitmap(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name))
{
    init({0, 0}, 3);
}

Bitmap::Bitmap(Frame* frame, Window* parent, String name, const String& imagePath, Point position,
               DynamicLayout layout)
    : Window(frame, parent, std::move(name)), m_image(std::make_shared<Image>(imagePath))
{
    init(position, layout);
}

Bitmap::Bitmap(Frame* frame, Window* parent, String name, std::shared_ptr<DIBits> bitmap, Point position,
               DynamicLayout layout)
    : Window(frame, parent, std::move(name))
{
    // A null bitmap leaves m_image empty, the state that Draw and SetColorOverlay test for.
    if (bitmap)
        m_image = std::make_shared<Image>(std::move(bitmap));
    init(position, layout);
}

Bitmap::~Bitmap() = default;

void Bitmap::init(Point position, DynamicLayout layout)
{
    const Trackable& self = *this;
    AddProperty("Image", "Image", String());
    GetPropertyChangedSignal("Image").Connect(self, [this] { ReloadImage(); });
    AddProperty("Color Overlay", "Color", 0x00FFFFFFu);
    GetPropertyChangedSignal("Color Overlay").Connect(self, [this] { UpdateOverlay(); });
    AddProperty("Use Color Overlay", "Bool", false);
    SetEnabled(false);
    SizeToImage();
    // Must follow SizeToImage: Width() and Height() are passed back unchanged here, so the call
    // moves the window and keeps the image's size.
    SetGeometry(position.x, position.y, Width(), Height());
    SetDynamicLayout(layout);
}

void Bitmap::SetImage(const String& path)
{
    m_image = std::make_shared<Image>(path);
    ImageTaken();
}

void Bitmap::SetImage(std::shared_ptr<DIBits> bitmap)
{
    m_image = std::make_shared<Image>(std::move(bitmap));
    ImageTaken();
}

void Bitmap::ImageTaken()
{
    // Resizing comes first so that InvalidateIfShown marks the new rectangle.
    if (m_sizeToImage)
        SizeToImage();
    InvalidateIfShown();
}

void Bitmap::SetSizeToImage(bool sizeToImage)
{
    m_sizeToImage = sizeToImage;
    if (sizeToImage) {
        SizeToImage();
    } else {
        SetFixedWidthFlag(false);
        SetFixedHeightFlag(false);
    }
}

// An image that did not decode has no size (negative until then): the window keeps its own.
void Bitmap::SizeToImage()
{
    if (m_image && m_image->GetWidth() >= 0 && m_image->GetHeight() >= 0)
        SetFixedSize(m_image->GetWidth(), m_image->GetHeight());
}

void Bitmap::SetColorOverlay(std::uint32_t colour)
{
    if (!m_image)
        return;
    m_image->SetColorOverlay(colour);
    Invalidate();
}

void Bitmap::ReloadImage()
{
    m_image = std::make_shared<Image>(PropertyHolder::GetValue<String>("Image").value);
    InvalidateIfShown();
}

void Bitmap::UpdateOverlay()
{
    const XqCore::Private::checked_value<bool> use = PropertyHolder::GetValue<bool>("Use Color Overlay");
    if (!use.valid || !use.value)
        return;
    SetColorOverlay(PropertyHolder::GetValue<std::uint32_t>("Color Overlay").ValueOr(0u));
}

void Bitmap::InvalidateIfShown()
{
    if (IsShownInTree())
        InvalidateRect(GetFrameRect(), true);
}

void Bitmap::Draw(DrawContext& dc)
{
    if (!m_image)
        return;
    const Size size = m_image->GetSize();
    // Negative sizes mean the image has not decoded. The product is taken in long long because two
    // large ints would overflow.
    if (size.width < 0 || size.height < 0 || static_cast<long long>(size.width) * size.height == 0)
        return;
    // An image larger than the window gets a negative offset and shows its middle: width 20 with
    // an image 50 wide gives 10 - 25 = -15.
    dc.DrawImage(*m_image, Point{Width() / 2 - size.width / 2, Height() / 2 - size.height / 2},
                 GetEffectiveAlpha());
}

bool Bitmap::OnLeftMouseDown(Point, int)
{
    m_leftButton.Emit();
    return m_clicksHandled;
}

bool Bitmap::OnLeftMouseDoubleClick(Point, int)
{
    // A double click also counts as a left press, so listeners of that signal alone miss no press.
    m_leftButton.Emit();
    m_doubleClick.Emit();
    return m_clicksHandled;
}

bool Bitmap::OnRightMouseDown(Point, int)
{
    m_rightButton.Emit();
    return m_clicksHandled;
}

} // namespace UI
