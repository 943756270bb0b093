#include "canvas/widgets/SimpleBannerBG.h"

#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"

namespace UI {

namespace {
const char* const kImage = "Image";
} // namespace

SimpleBannerBG::SimpleBannerBG(Frame* frame, Window* parent, const String& name,
                               const XqCore::Private::checked_value<unsigned int>& colour,
                               const XqCore::Private::checked_value<String>& image)
    : Window(frame, parent, name)
{
    SetDynamicLayout(3);
    if (colour.IsValid())
        SetColor(colour.value);
    AddProperty<String>(String(kImage), String("Image"), String());
    GetPropertyChangedSignal(String(kImage)).Connect(*this, [this] { OnImageChanged(); });
    if (image.IsValid())
        PropertyHolder::SetValue<String>(String(kImage), image.value);
}

SimpleBannerBG::~SimpleBannerBG() = default;

void SimpleBannerBG::OnImageChanged()
{
    const String path = PropertyHolder::GetValue<String>(String(kImage)).ValueOr(String());
    m_bitmap = path.IsEmpty() ? nullptr : Image::LoadFromEmbeddedResource(path, 0.0f, true);
    Invalidate();
}

void SimpleBannerBG::Draw(DrawContext& dc)
{
    const std::uint8_t alpha = GetEffectiveAlpha();
    dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Fill, GetColor(), alpha);
    if (m_bitmap && m_bitmap->size.width > 0 && m_bitmap->size.height > 0)
        dc.DrawBitmap(*m_bitmap, {0, m_bitmap->size.width - 1, 0, m_bitmap->size.height - 1}, Point{0, 0}, alpha);
    Window::Draw(dc);
}

} // namespace UI
