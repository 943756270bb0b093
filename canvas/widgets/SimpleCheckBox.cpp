#include "canvas/widgets/SimpleCheckBox.h"

#include "canvas/draw/DrawContext.h"

#include <algorithm>

namespace UI {

SimpleCheckBox::SimpleCheckBox(Frame* frame, Window* parent, String name, String text)
    : CheckBox(frame, parent, std::move(name), std::move(text), static_cast<Controller::BoolParam*>(nullptr))
{
}

SimpleCheckBox::~SimpleCheckBox() = default;

void SimpleCheckBox::Draw(DrawContext& dc)
{
    const int h = Height() - 1;
    const int own = GetOwnAlpha();
    const int a = IsEnabled() ? own : std::min(own + 80, 255);
    const std::uint32_t colour = GetColor();
    dc.FillRect({0, h, 0, h}, DrawContext::DrawMode::Outline, colour, static_cast<std::uint8_t>(a));
    if (GetValue())
        dc.FillRect({1, h - 1, 1, h - 1}, DrawContext::DrawMode::Fill, colour,
                    static_cast<std::uint8_t>(std::min(a + 100, 255)));
    Window::Draw(dc);
}

} // namespace UI
