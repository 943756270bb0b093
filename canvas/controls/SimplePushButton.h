#pragma once

#include "canvas/controls/PushButton.h"

#include <memory>

namespace UI {

class Borders;

// The push button drawn from colours alone: a filled rounded rectangle, a rounded border with a
// bottom-right shadow that goes (and moves in two pixels) while pressed, and a centred caption in
// the default font. Behaviour is the push button's; its label window is never drawn. Made by
// layouts as "SimplePushButton". UI thread only.
class SimplePushButton : public PushButton {
public:
    SimplePushButton(Frame* frame, Window* parent, const String& name, const CheckedText& caption = {},
                     const CheckedText& label = {});
    ~SimplePushButton() override;

    void Draw(DrawContext& dc) override;

    void SetColorFillOn(std::uint32_t argb);
    void SetColorFillOff(std::uint32_t argb);
    void SetBorderColor(std::uint32_t argb);
    void SetCaptionColor(std::uint32_t argb);

    // Pressed while down, or while it holds the capture unless each press toggles it.
    bool LooksPressed() const;

private:
    std::unique_ptr<Borders> m_border;
};

} // namespace UI
