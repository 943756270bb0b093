#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/controls/MultiText.h"
#include "canvas/widgets/Button.h"

#include <cstdint>
#include <memory>

namespace UI {

class DIBits;
class Font;

// The plain push button: a filled rectangle with a one-pixel border and a centred caption, which
// it can keep pre-rendered as a bitmap, and an optional multi-line label shown above it as a
// sibling window that the button owns. A click completed with the mouse names the change for the
// undo history ("UndoPrefix: <value><UndoUnits>"); keyboard activation does not. UI thread only.
class PushButton : public Button {
public:
    using String = XqCore::Private::String;
    using CheckedText = XqCore::Private::checked_value<String>;
    using CheckedColour = XqCore::Private::checked_value<unsigned int>;

    PushButton(Frame* frame, Window* parent, String name, const CheckedText& caption = {},
               const CheckedText& label = {}, const CheckedColour& borderColour = {},
               const CheckedColour& fillColour = {});
    ~PushButton() override;

    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("PushButton"); }
    bool ExposesChildrenToAccessibility() override { return false; }
    void OnShow() override;
    void OnHide() override;
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    void OnPaletteChanged() override;
    void OnScaleFactorChanged() override { m_preRendered.reset(); }
    bool OnLeftMouseUp(Point p, int modifiers) override;
    void SetCaption(const String& text) override;

    virtual void UpdateFillColor();
    virtual void UpdateCaptionColor();
    virtual void UpdateLabelColor();
    virtual void UpdateBorderColor();
    virtual void DrawCaption(DrawContext& dc);
    virtual std::uint8_t GetDrawAlpha() { return GetEffectiveAlpha(); }
    virtual std::uint32_t GetCaptionColor() { return m_captionColour; }
    virtual std::uint32_t GetFillColor() { return m_fillColour; }
    virtual std::uint32_t GetBorderColor() { return m_borderColour; }
    virtual std::uint32_t GetLabelColor() { return m_labelColour; }
    virtual String GetUndoValueText() { return String(); }

    // In the caption font at the frame's scale factor.
    int GetCaptionWidth();
    String GetCaptionText() const;
    MultiText* GetLabelWindow() const { return m_label; }
    const std::shared_ptr<DIBits>& GetPreRenderedCaption() const { return m_preRendered; }

private:
    void OnTextProperty(const char* property);
    void UpdateLabelText();
    void CreateLabel(const String& text);
    void RenderCaption();
    void OnReleasedClick();
    Font* CaptionFont() const;

    std::uint32_t m_captionColour = 0xFFFFFFFFu;
    std::uint32_t m_labelColour = 0xFFFFFFFFu;
    std::shared_ptr<DIBits> m_preRendered;
    MultiText* m_label = nullptr;
    Justification m_labelJustification = Justification::Left;
    std::uint32_t m_borderColour = 0xFFFFFFFFu;
    std::uint32_t m_fillColour = 0xFF000000u;
    bool m_inMouseRelease = false;
};

} // namespace UI
