#include "canvas/widgets/audio/MarigalScrubText.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/SliderPropertyTypes.h"
#include "canvas/widgets/Text.h"
#include "controller/Properties/PropertySerializer.h"

#include <cmath>

namespace UI {

namespace {

using XqCore::Private::checked_value;
using String = XqCore::Private::String;

const char* const kTextColor = "ScrubTextTextColor";
const char* const kDisabledTextColor = "SrubTextDisabledTextColor";

void RegisterEnumTypes(Frame* frame, const char* typeName)
{
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (!canvas)
        return;
    Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
    const String name(typeName);
    if (serializer.IsTypeRegistered(name))
        return;
    if (name == String("Justification"))
        serializer.RegisterNamedEnumType<HAlignment>(name, HAlignmentNames());
    else
        serializer.RegisterNamedEnumType<DefaultFont>(name, DefaultFontNames());
}

} // namespace

MarigalScrubText::MarigalScrubText(Frame* frame, Window* parent, const String& name)
    : ScrubText(frame, parent, name, static_cast<Controller::FloatParam*>(nullptr))
{
    init(name);
    OnPaletteChanged();
}

MarigalScrubText::MarigalScrubText(Frame* frame, Window* parent, const String& name, const String& text)
    : ScrubText(frame, parent, name, text)
{
    init(name);
    OnPaletteChanged();
}

MarigalScrubText::~MarigalScrubText()
{
    delete m_unitLabel;
    m_unitLabel = nullptr;
    delete m_autoLabel;
    m_autoLabel = nullptr;
}

void MarigalScrubText::init(const String& name)
{
    m_fillColor = PaletteColorOr(kTextColor, 0);
    SetJustification(HAlignment::Left);
    m_constructionName = name;
    RegisterEnumTypes(GetFrame(), "Default Font");

    const Trackable& self = *this;
    auto onChange = [this, &self](const char* property, auto handler) {
        GetPropertyChangedSignal(String(property)).Connect(self, std::move(handler));
    };

    AddProperty<String>(String("Fill Color Palette ID"), String("String"), String());
    onChange("Fill Color Palette ID", [this] {
        const String key = PropertyHolder::GetValue<String>(String("Fill Color Palette ID")).ValueOr(String());
        m_fillColor = ResolvePaletteColor(key.IsEmpty() ? String(kTextColor) : key).value_or(0);
        OnPaletteChanged();
        Invalidate();
    });
    AddProperty<bool>(String("Palette Color For Units"), String("Bool"), true);
    onChange("Palette Color For Units", [this] {
        m_paletteColorForUnits = PropertyHolder::GetValue<bool>(String("Palette Color For Units")).ValueOr(false);
    });
    AddProperty<DefaultFont>(String("Readout Font"), String("Default Font"), DEFAULTFONT_NORMAL);
    onChange("Readout Font", [this] {
        const DefaultFont font = PropertyHolder::GetValue<DefaultFont>(String("Readout Font")).ValueOr(DEFAULTFONT_NORMAL);
        SetFontId(static_cast<unsigned>(font));
        UpdateSize();
    });
    AddProperty<bool>(String("Abbreviate Thousands"), String("Bool"), false);
    onChange("Abbreviate Thousands", [this] {
        m_abbreviateThousands = PropertyHolder::GetValue<bool>(String("Abbreviate Thousands")).ValueOr(false);
        UpdateText();
    });

    // Beside the readout in its parent, but the readout's to delete.
    m_autoLabel = new Text(GetFrame(), GetParent(), String("%1 Auto Label").Arg(name), String());
    m_autoLabel->SetDeleteWithParent(false);

    AddProperty<String>(String("Label"), String("String"), String());
    onChange("Label", [this] {
        m_autoLabel->SetText(PropertyHolder::GetValue<String>(String("Label")).ValueOr(String()));
        OnResized();
    });
    AddProperty<DefaultFont>(String("Label Font"), String("Default Font"), DEFAULTFONT_NORMAL);
    onChange("Label Font", [this] { ApplyLabelFont(*m_autoLabel, "Label Font", true); });
    AddProperty<unsigned int>(String("LabelColor"), String("Color"), PaletteColorOr(kTextColor, 0));
    onChange("LabelColor", [this] {
        m_autoLabel->SetColor(PropertyHolder::GetValue<unsigned int>(String("LabelColor")).ValueOr(0u));
    });
    AddProperty<int>(String("Label X Offset"), String("Int"), 0);
    onChange("Label X Offset", [this] {
        m_labelX = PropertyHolder::GetValue<int>(String("Label X Offset")).ValueOr(0);
        OnResized();
    });
    AddProperty<int>(String("Label Y Offset"), String("Int"), 0);
    onChange("Label Y Offset", [this] {
        m_labelY = PropertyHolder::GetValue<int>(String("Label Y Offset")).ValueOr(0);
        OnResized();
    });

    m_unitLabel = new Text(GetFrame(), this, String("%1 Unit Label").Arg(name), String());
    m_unitLabel->SetDeleteWithParent(false);

    AddProperty<String>(String("Units"), String("String"), String());
    onChange("Units", [this] { m_unitLabel->SetText(PropertyHolder::GetValue<String>(String("Units")).ValueOr(String())); });
    AddProperty<DefaultFont>(String("Units Font"), String("Default Font"), DEFAULTFONT_NORMAL);
    onChange("Units Font", [this] { ApplyLabelFont(*m_unitLabel, "Units Font", false); });
    AddProperty<unsigned int>(String("Units Color"), String("Color"), PaletteColorOr(kTextColor, 0));
    onChange("Units Color", [this] {
        m_unitLabel->SetColor(PropertyHolder::GetValue<unsigned int>(String("Units Color")).ValueOr(0u));
    });
    AddProperty<int>(String("Units X Offset"), String("Int"), 3);
    onChange("Units X Offset", [this] {
        m_unitsX = PropertyHolder::GetValue<int>(String("Units X Offset")).ValueOr(0);
        OnResized();
    });
    AddProperty<int>(String("Units Y Offset"), String("Int"), 0);
    onChange("Units Y Offset", [this] {
        m_unitsY = PropertyHolder::GetValue<int>(String("Units Y Offset")).ValueOr(0);
        OnResized();
    });
    AddProperty<unsigned int>(String("Num Decimal Places"), String("UInt"),
                              static_cast<unsigned int>(std::max(GetDecimalPrecision(), 0)));
    onChange("Num Decimal Places", [this] {
        SetDecimalPrecision(static_cast<int>(PropertyHolder::GetValue<unsigned int>(String("Num Decimal Places")).ValueOr(0u)));
        UpdateSize();
    });
    AddProperty<unsigned int>(String("Min Displayed Digits"), String("UInt"),
                              static_cast<unsigned int>(std::max(GetMinDisplayedDigits(), 0)));
    onChange("Min Displayed Digits", [this] {
        // SetMinDisplayedDigits reformats and invalidates only on a change.
        SetMinDisplayedDigits(static_cast<int>(PropertyHolder::GetValue<unsigned int>(String("Min Displayed Digits")).ValueOr(0u)));
        UpdateSize();
    });

    RegisterEnumTypes(GetFrame(), "Justification");
    AddProperty<HAlignment>(String("Justification"), String("Justification"), GetJustification());
    onChange("Justification", [this] {
        SetJustification(PropertyHolder::GetValue<HAlignment>(String("Justification")).ValueOr(HAlignment::Left));
        Invalidate();
        UpdateSize();
    });

    FrameChangedSignal().Connect(self, [this] {
        if (GetFrame())
            OnEnabledChanged(IsEnabled());
    });
}

void MarigalScrubText::ApplyLabelFont(Text& label, const char* property, bool remeasure)
{
    const auto font =
        static_cast<unsigned>(PropertyHolder::GetValue<DefaultFont>(String(property)).ValueOr(DEFAULTFONT_NORMAL));
    const checked_value<unsigned int>& current = label.GetFontId();
    if (current.valid && current.value == font)
        return;
    label.SetFont(checked_value<unsigned int>(font));
    if (remeasure)
        label.UpdateLayout(false);
    label.InvalidateRendering();
    label.FontChanged.Emit();
}

HAlignment MarigalScrubText::CurrentJustification() const
{
    const checked_value<HAlignment> set = PropertyHolder::GetValue<HAlignment>(String("Justification"));
    return set.valid ? set.value : GetJustification();
}

void MarigalScrubText::OnPaletteChanged()
{
    if (!GetFrame())
        return;
    const std::uint32_t base = PaletteColorOr(kTextColor, 0);
    if (IsEnabled()) {
        SetColor(m_fillColor);
        if (m_unitLabel) {
            const checked_value<unsigned int> units = PropertyHolder::GetValue<unsigned int>(String("Units Color"));
            m_unitLabel->SetColor(m_paletteColorForUnits ? m_fillColor : (units.valid ? units.value : base));
        }
    } else {
        const std::uint32_t disabled = PaletteColorOr(kDisabledTextColor, 0);
        SetColor(disabled);
        if (m_unitLabel)
            m_unitLabel->SetColor(disabled);
    }
    SetAlpha(IsEnabled() ? 255 : 120);
    InvalidateCachedText();
}

void MarigalScrubText::OnEnabledChanged(bool)
{
    if (!GetFrame())
        return;
    const unsigned alpha = IsEnabled() ? 255 : 120;
    SetAlpha(alpha);
    if (m_unitLabel)
        m_unitLabel->SetAlpha(alpha);
    if (m_autoLabel)
        m_autoLabel->SetAlpha(alpha);
    OnPaletteChanged();
}

void MarigalScrubText::OnResized()
{
    const Rect& r = GetRect();
    if (m_autoLabel) {
        const Rect& a = m_autoLabel->GetRect();
        m_autoLabel->SetGeometry(r.left + m_labelX, a.top, a.Width(), a.Height());
        m_autoLabel->SetGeometry(m_autoLabel->GetRect().left, r.top + m_labelY, a.Width(), a.Height());
    }
    if (m_unitLabel) {
        const Rect& u = m_unitLabel->GetRect();
        const int w = u.Width(), h = u.Height();
        m_unitLabel->SetGeometry(Width() - w, u.top, w, h);
        m_unitLabel->SetGeometry(m_unitLabel->GetRect().left, Height() / 2 + m_unitsY - h / 2, w, h);
    }
}

void MarigalScrubText::UpdateSize()
{
    Font* font = GetTextFont();
    if (CurrentJustification() == HAlignment::Left) {
        const float scale = GetFrame() ? GetFrame()->GetScaleFactor() : 1.0f;
        const int text = font ? static_cast<int>(font->GetStringWidth(GetText(), scale)) : 0;
        const int units = m_unitLabel ? m_unitLabel->Width() : 0;
        SetGeometry(GetRect().left, GetRect().top, units + m_unitsX + text, Height());
    }
    SetGeometry(GetRect().left, GetRect().top, Width(), font ? font->GetAscent() + font->GetDescent() : 0);
}

void MarigalScrubText::AbbreviateThousands()
{
    const String units = PropertyHolder::GetValue<String>(String("Units")).ValueOr(String());
    const double v = GetController()->GetValue();
    if (v < 1000.0) {
        m_unitLabel->SetText(units);
        return;
    }
    // Digits of the whole number, of which the leading ones are shown without further rounding.
    const std::string d = String::NumberDouble(v, checked_value<int>(0)).StdString();
    const auto digit = [&d](std::size_t i) { return String(d.substr(i, 1).c_str()); };
    // Chosen by the rounded number's length, so 9999.6 reads 10.0 rather than 1.00.
    if (d.size() == 4)
        SetText(String("%1.%2%3").Arg(digit(0)).Arg(digit(1)).Arg(digit(2)));
    else if (d.size() == 5)
        SetText(String("%1%2.%3").Arg(digit(0)).Arg(digit(1)).Arg(digit(2)));
    else
        SetText(String(d.substr(0, d.size() - 3).c_str()));
    m_unitLabel->SetText(String("k%1").Arg(units));
}

void MarigalScrubText::UpdateText()
{
    ScrubText::UpdateText();
    // The base formats while it is built, before the labels exist.
    if (!m_unitLabel)
        return;
    if (m_abbreviateThousands)
        AbbreviateThousands();
    else
        m_unitLabel->SetText(PropertyHolder::GetValue<String>(String("Units")).ValueOr(String()));
    UpdateSize();
}

void MarigalScrubText::Draw(DrawContext& dc)
{
    if (IsPreRendered() && !GetRenderedBitmap())
        RenderText();
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    const String alphaKey(IsEnabled() ? "LabelTextEnabledAlpha" : "LabelTextDisabledAlpha");
    const double paletteAlpha = canvas ? canvas->GetPaletteAlpha(alphaKey).ValueOr(0) : 0;
    const auto underlineAlpha =
        static_cast<std::uint8_t>(std::lround(GetEffectiveAlpha() * (1.0 / 255.0) * paletteAlpha));
    Font* font = GetTextFont();
    if (font) {
        const float scale = GetFrame() ? GetFrame()->GetScaleFactor() : 1.0f;
        const int textWidth = static_cast<int>(font->GetStringWidth(GetText(), scale));
        const int w = GetRect().right - GetRect().left;
        const HAlignment justification = CurrentJustification();
        const int x = justification == HAlignment::Center  ? (w - textWidth + 1) / 2
                      : justification == HAlignment::Right ? w - textWidth + 1
                                                           : 0;
        const std::uint32_t colour = GetColor();
        const std::uint8_t alpha = GetOwnAlpha();
        if (IsEnabled() || !IsHiddenWhenDisabled()) {
            if (const std::shared_ptr<DIBits>& image = GetRenderedBitmap())
                dc.DrawBitmap(*image, {0, image->Width() - 1, 0, image->Height() - 1}, {x, 0}, alpha);
            else if (!GetText().IsEmpty())
                dc.DrawText(*font, Point{x, 0}, GetText(), colour, alpha);
        }
        if (HasDottedUnderline())
            for (int j = 0; x + 2 * j < x + textWidth; ++j)
                dc.DrawPoint({x + 2 * j, font->GetAscent() + 1}, colour, underlineAlpha);
    }
    Window::Draw(dc);
}

void MarigalScrubText::OnLayoutLoaded()
{
    if (CurrentJustification() != HAlignment::Left)
        if (Window* parent = GetParent())
            if (Window* stand = parent->FindChild(m_constructionName))
                SetGeometry(GetRect().left, GetRect().top, stand->Width(), Height());
    OnParamValueChanged(GetController()->GetValue());
}

} // namespace UI
