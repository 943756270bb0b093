#include "editor/screens/BramblecapCombobox.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/native/HostWindow.h"
#include "canvas/widgets/SliderPropertyTypes.h"
#include "canvas/widgets/Text.h"
#include "editor/screens/BramblecapComboboxPopup.h"

#include <algorithm>

namespace UI {

namespace {

using XqCore::Private::checked_value;

const char* const kArrowImage = "Arrow Image";
const char* const kArrowOverlay = "Arrow Image Color Overlay";
const char* const kDisabledAlpha = "Disabled Alpha";
const char* const kFont = "Font";
constexpr unsigned kDefaultDisabledAlpha = 90;

} // namespace

BramblecapCombobox::BramblecapCombobox(Frame* frame, Window* parent, String name, String labelText)
    : ComboBox(frame, parent, std::move(name), std::move(labelText), nullptr, {}, PopupFromOwner)
{
    init();
}

BramblecapCombobox::BramblecapCombobox(Frame* frame, Window* parent, String name, String labelText, String keyPath)
    : ComboBox(frame, parent, std::move(name), std::move(labelText), std::move(keyPath))
{
    init();
}

BramblecapCombobox::~BramblecapCombobox()
{
    m_arrowImage.reset();
}

void BramblecapCombobox::init()
{
    textOffsetY = 2;
    m_drawBackground = false;
    m_backgroundColor = 0xFF313231u;
    m_arrowOffset = {0, 0};
    m_captionEllipsizeMargin = 20;

    const Trackable& self = *this;
    auto popupUpdate = [this, &self](const char* name, const char* type, auto initial, auto apply) {
        using T = decltype(initial);
        AddProperty<T>(String(name), String(type), initial);
        GetPropertyChangedSignal(String(name)).Connect(self, [this, name, apply] {
            if (m_popup)
                apply(*m_popup, GetValue<T>(String(name)).ValueOr(T{}));
        });
    };
    AddProperty<String>(kArrowImage, "Image", String(kArrowImagePath));
    GetPropertyChangedSignal(kArrowImage).Connect(self, [this] {
        LoadArrowImage(GetValue<String>(kArrowImage).ValueOr(String()));
        ApplyArrowOverlay();
    });
    AddProperty(kArrowOverlay, "Checked Color", checked_value<unsigned int>());
    GetPropertyChangedSignal(kArrowOverlay).Connect(self, [this] { ApplyArrowOverlay(); });
    popupUpdate("Popup Fill Color", "Color", 0xFF323232u,
                [](BramblecapComboboxPopup& p, unsigned int v) { p.SetFillColor(v); });
    popupUpdate("Popup Text Color", "Color", 0xFFA3A2A2u,
                [](BramblecapComboboxPopup& p, unsigned int v) { p.SetTextColor(v); });
    popupUpdate("Popup Text Center", "Bool", false, [](BramblecapComboboxPopup& p, bool v) { p.SetTextCentered(v); });
    AddProperty<bool>("Caption Text Center", "Bool", false);
    GetPropertyChangedSignal("Caption Text Center").Connect(self, [this] {
        centreText = GetValue<bool>("Caption Text Center").ValueOr(false);
    });
    popupUpdate("Popup Text Disabled Color", "Color", 0xFF444444u,
                [](BramblecapComboboxPopup& p, unsigned int v) { p.SetDisabledTextColor(v); });
    popupUpdate("Popup Highlight Color", "Color", 0xFF545454u,
                [](BramblecapComboboxPopup& p, unsigned int v) { p.SetHighlightColor(v); });
    popupUpdate("Popup Divider Color", "Color", 0xFF4A4949u,
                [](BramblecapComboboxPopup& p, unsigned int v) { p.SetDividerColor(v); });
    popupUpdate("Popup Item Height Override", "Checked UInt", checked_value<unsigned int>(),
                [](BramblecapComboboxPopup& p, checked_value<unsigned int> v) { p.SetItemHeightOverride(v); });
    popupUpdate("Popup Border Color", "Checked Color", checked_value<unsigned int>(),
                [](BramblecapComboboxPopup& p, checked_value<unsigned int> v) { p.SetBorderColor(v); });
    AddProperty<int>("Right Margin", "Int", 15);
    GetPropertyChangedSignal("Right Margin").Connect(self, [this] {
        m_rightMargin = GetValue<int>("Right Margin").ValueOr(0);
    });
    AddProperty<int>("Text Vertical Offset", "Int", 2);
    GetPropertyChangedSignal("Text Vertical Offset").Connect(self, [this] {
        textOffsetY = GetValue<int>("Text Vertical Offset").ValueOr(0);
        Invalidate();
    });
    AddProperty<Point>("Arrow Offset", "Point", Point{0, 0});
    GetPropertyChangedSignal("Arrow Offset").Connect(self, [this] {
        m_arrowOffset = GetValue<Point>("Arrow Offset").ValueOr(Point{});
        Invalidate();
    });
    AddProperty<unsigned int>("Caption Ellipsize Margin", "UInt", 20u);
    GetPropertyChangedSignal("Caption Ellipsize Margin").Connect(self, [this] {
        m_captionEllipsizeMargin = GetValue<unsigned int>("Caption Ellipsize Margin").ValueOr(0u);
        Invalidate();
    });

    // The default arrow, whatever a style sheet gave the property: only a later change reads it.
    LoadArrowImage(String(kArrowImagePath));

    if (popup && popup != m_popup) {
        // The base made a plain list for the key-path form; the skinned one takes its place.
        ComboBoxPopup* plain = popup;
        popup = nullptr;
        delete plain;
    }
    m_popup = new BramblecapComboboxPopup(popupHostWindow.get(), this);
    SetPopup(m_popup);
    m_popup->SetFillColor(0xFF323232u);
    m_popup->SetHighlightColor(0xFF545454u);

    GetPropertyChangedSignal("Label Text").Connect(self, [this] {
        if (label)
            label->SetValue<unsigned int>("Color", kLabelColor);
    });

    m_dividers.resize(items.size(), false);
    labelOffset = {-41, 0};
    OnResized();

    AddProperty<bool>("Draw Background", "Bool", false);
    GetPropertyChangedSignal("Draw Background").Connect(self, [this] {
        m_drawBackground = GetValue<bool>("Draw Background").ValueOr(false);
        Invalidate();
    });
    AddProperty<unsigned int>("Background Color", "Color", 0xFF313231u);
    GetPropertyChangedSignal("Background Color").Connect(self, [this] {
        m_backgroundColor = GetValue<unsigned int>("Background Color").ValueOr(0u);
        Invalidate();
    });

    if (Frame* frame = GetFrame(); frame && frame->GetCanvas())
        RegisterSliderPropertyTypes(frame->GetCanvas()->GetPropertySerializer());
    AddProperty<DefaultFont>(kFont, "Font", DEFAULTFONT_LARGE);
    GetPropertyChangedSignal(kFont).Connect(self, [this] { Invalidate(); });
    AddProperty<int>("Caption X Margin", "Int", 0);
    GetPropertyChangedSignal("Caption X Margin").Connect(self, [this] {
        textMargin = GetValue<int>("Caption X Margin").ValueOr(0);
        Invalidate();
    });
    AddProperty<unsigned int>(kDisabledAlpha, "UInt", kDefaultDisabledAlpha);
    GetPropertyChangedSignal(kDisabledAlpha).Connect(self, [this] { UpdateDisabledLook(); });

    SetValue<checked_value<unsigned int>>("Max Popup String Width", checked_value<unsigned int>(200u));
    SetValue<unsigned int>("Border Color", 0xFF545454u);

    RebuildItemFlags();
}

void BramblecapCombobox::LoadArrowImage(const String& path)
{
    m_arrowImage = path.IsEmpty() ? nullptr : std::make_shared<Image>(path);
}

void BramblecapCombobox::ApplyArrowOverlay()
{
    const checked_value<unsigned int> overlay =
        GetValue<checked_value<unsigned int>>(kArrowOverlay).ValueOr(checked_value<unsigned int>());
    if (overlay.valid && m_arrowImage)
        m_arrowImage->SetColorOverlay(overlay.value);
}

void BramblecapCombobox::RebuildItemFlags()
{
    std::size_t count = items.size();
    if (bound) {
        const value_range<unsigned int> range = GetController()->GetValueRange();
        count = range.max < range.min ? 0 : static_cast<std::size_t>(range.max) - range.min + 1;
    }
    m_enabled.assign(count, true);
    m_dividers.assign(count, true);
}

void BramblecapCombobox::SetItemEnabled(unsigned int index, bool enabled)
{
    if (index < m_enabled.size())
        m_enabled[index] = enabled;
}

bool BramblecapCombobox::IsItemEnabled(unsigned int index) const
{
    return index < m_enabled.size() && m_enabled[index];
}

void BramblecapCombobox::SetDividerAfterItem(unsigned int index, bool on)
{
    if (index < m_dividers.size())
        m_dividers[index] = on;
}

bool BramblecapCombobox::HasDividerAfterItem(unsigned int index) const
{
    return index >= m_dividers.size() || m_dividers[index];
}

void BramblecapCombobox::SetSelection(const checked_value<unsigned int>& s)
{
    if (items.size() != m_enabled.size())
        RebuildItemFlags();
    if (s.valid && (s.value >= items.size() || s.value >= m_enabled.size() || !m_enabled[s.value]))
        return;
    ComboBox::SetSelection(s);
}

void BramblecapCombobox::SetController(Controller::EnumParam* controller)
{
    m_enabled.clear();
    m_dividers.clear();
    ComboBox::SetController(controller);
    RebuildItemFlags();
}

void BramblecapCombobox::SetControllerKeyPath(const String& keyPath)
{
    m_enabled.clear();
    m_dividers.clear();
    ComboBox::SetControllerKeyPath(keyPath);
    RebuildItemFlags();
}

void BramblecapCombobox::onRebindController()
{
    ComboBox::onRebindController();
    RebuildItemFlags();
}

void BramblecapCombobox::UpdateDisabledLook()
{
    const unsigned int disabled = GetValue<unsigned int>(kDisabledAlpha).ValueOr(kDefaultDisabledAlpha);
    const auto alpha = static_cast<std::uint8_t>(IsEnabled() ? 255u : disabled & 0xFFu);
    if (alpha == GetOwnAlpha())
        return;
    SetAlpha(alpha);
    UpdateEffectiveAlpha(GetParent() ? GetParent()->GetInheritedAlpha() : 255);
    Invalidate();
}

void BramblecapCombobox::OnEnabledChanged(bool)
{
    UpdateDisabledLook();
}

void BramblecapCombobox::OnResized()
{
    if (!label)
        return;
    const Rect box = GetRect();
    label->SetGeometry(box.left + labelOffset.x, box.top + (Height() - label->Height() + 1) / 2 + labelOffset.y,
                       label->Width(), label->Height());
}

bool BramblecapCombobox::OnLeftMouseDown(Point p, int modifiers)
{
    if (Frame* frame = GetFrame())
        frame->SetMouseCapture(this);
    return ComboBox::OnLeftMouseDown(p, modifiers);
}

bool BramblecapCombobox::OnLeftMouseUp(Point p, int modifiers)
{
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return false;
    // The base releases the frame's capture and the system's with it.
    return ComboBox::OnLeftMouseUp(p, modifiers);
}

void BramblecapCombobox::Draw(DrawContext& dc)
{
    const int w = Width();
    const int h = Height();
    const std::uint8_t a = GetEffectiveAlpha();
    if (m_drawBackground) {
        dc.FillRect({1, w - 2, 1, h - 2}, DrawContext::DrawMode::Fill, m_backgroundColor, a);
        AGGInlineRenderer renderer(String("Combobox Background"), &dc);
        const float right = static_cast<float>(w) - 0.5f;
        const float bottom = static_cast<float>(h) - 0.5f;
        const float xs[4] = {0.5f, right, right, 0.5f};
        const float ys[4] = {0.5f, 0.5f, bottom, bottom};
        renderer.DrawPolygon(xs, ys, 4, 1.0f, (borderColor & 0xFFFFFFu) | (static_cast<std::uint32_t>(a) << 24), 1.0f);
    }
    int arrowWidth = 0;
    if (m_arrowImage && m_arrowImage->GetWidth() > 0) {
        const int iw = m_arrowImage->GetWidth();
        const int ih = m_arrowImage->GetHeight();
        // A faded box keeps its arrow at 0 rather than wrapping.
        const auto arrowAlpha = static_cast<std::uint8_t>(std::max(0, static_cast<int>(a) - 50));
        dc.DrawImage(*m_arrowImage, {0, iw - 1, 0, ih - 1},
                     {(w - 1) - iw + m_arrowOffset.x, h / 2 - ih / 2 + m_arrowOffset.y}, arrowAlpha);
        arrowWidth = iw;
    }
    String caption;
    if (selection.valid) {
        if (selection.value >= items.size())
            return;
        caption = items[selection.value];
    } else {
        caption = noSelectionText;
    }
    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    const DefaultFont slot = GetValue<DefaultFont>(kFont).ValueOr(DEFAULTFONT_LARGE);
    Font* font = canvas ? canvas->GetFont(checked_value<int>(static_cast<int>(slot))) : nullptr;
    if (font) {
        const String text = Font::ElideText(font, caption, w - static_cast<int>(m_captionEllipsizeMargin), 1.0f,
                                            EllipsisMode::End);
        int x = textMargin;
        if (centreText)
            x = static_cast<int>(static_cast<unsigned>(w - arrowWidth + m_rightMargin) >> 1) -
                static_cast<int>(font->GetStringWidth(text, dc.GetScaleFactor())) / 2;
        const int y = (h - font->GetHeight()) / 2 + textOffsetY;
        const Rect saved = dc.GetClipRect();
        const Point offset = dc.GetOffset();
        Rect clip{std::max(saved.left, offset.x), std::min(saved.right, offset.x + w - 1), std::max(saved.top, offset.y),
                  std::min(saved.bottom, offset.y + h - 1)};
        clip.right -= m_rightMargin;
        if (clip.IsEmpty())
            clip = saved;
        dc.SetClipRect(clip);
        dc.DrawText(*font, {x, y}, text, GetColor(), a);
        dc.SetClipRect(saved);
    }
    Window::Draw(dc);
}

} // namespace UI
