#include "canvas/widgets/audio/MarigalDivider.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"

namespace UI {

namespace {
const char* const kColorID = "Color ID";
} // namespace

MarigalDivider::MarigalDivider(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name)
{
    // 1 by 10 until a layout gives it a size.
    SetGeometry(GetRect().left, GetRect().top, 1, Height());
    SetGeometry(GetRect().left, GetRect().top, Width(), 10);
    AddProperty<String>(String(kColorID), String("String"), String());
    GetPropertyChangedSignal(String(kColorID)).Connect(*this, [this] { OnColorIDChanged(); });
}

MarigalDivider::~MarigalDivider() = default;

void MarigalDivider::OnColorIDChanged()
{
    const String key = PropertyHolder::GetValue<String>(String(kColorID)).ValueOr(String());
    if (key.IsEmpty())
        return;
    if (const auto colour = ResolvePaletteColor(key)) {
        PropertyHolder::SetValue<unsigned int>(String("Color"), *colour);
        Invalidate();
    }
}

void MarigalDivider::Draw(DrawContext& dc)
{
    const auto stored = PropertyHolder::GetValue<unsigned int>(String("Color"));
    std::uint32_t colour = 0;
    std::uint8_t alpha = 0;
    if (stored.valid && stored.value == 0) {
        colour = PaletteColorOr("PanelDividerColor", 0);
        Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
        alpha = canvas ? canvas->GetPaletteAlpha(String("PanelDividerAlpha")).ValueOr(0) : 0;
    } else {
        colour = stored.ValueOr(0);
        alpha = static_cast<std::uint8_t>(colour >> 24);
    }
    dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Fill, colour, alpha);
}

} // namespace UI
