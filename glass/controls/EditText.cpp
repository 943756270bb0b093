/*
 * Turns a press and release on the label into one run of the window's editor and routes the
 * outcome. MouseDown arms the control when the click count fits the trigger, MouseUp disarms it
 * and calls BeginEdit, and BeginEdit asks the handlers for the start text, waits for the editor
 * and then calls the finish or cancel handler.
 */
#include "glass/controls/EditText.h"

#include "glass/core/Window.h"

namespace Glass::Primitive {

struct EditText::State {
    std::optional<Handlers> handlers;
    std::int32_t trigger = 0;
    bool armed = false;
    float widthFactor = 1.5f;
    std::optional<Color> firstColour;
    std::optional<Color> secondColour;
};

EditText::EditText(MVTag tag, const Rect& frame) : Label(tag, frame), m_state(new State)
{
}

EditText::~EditText() = default;

void EditText::SetHandlers(std::optional<Handlers> handlers)
{
    m_state->handlers = std::move(handlers);
}

void EditText::SetEditsOnDoubleClick()
{
    m_state->trigger = 1;
}

std::int32_t EditText::GetEditTrigger() const
{
    return m_state->trigger;
}

void EditText::SetEditWidthFactor(float factor)
{
    m_state->widthFactor = factor;
}

float EditText::GetEditWidthFactor() const
{
    return m_state->widthFactor;
}

void EditText::SetEditColors(std::optional<Color> first, std::optional<Color> second)
{
    m_state->firstColour = first;
    m_state->secondColour = second;
}

std::optional<Color> EditText::GetFirstEditColor() const
{
    return m_state->firstColour;
}

std::optional<Color> EditText::GetSecondEditColor() const
{
    return m_state->secondColour;
}

void EditText::MouseDown(Event& event)
{
    m_state->armed = false;
    // The count must match exactly: with trigger 1 a second click arms and a third does not. An
    // event that is no MouseEvent leaves the control disarmed.
    if (const auto* mouse = dynamic_cast<const MouseEvent*>(&event))
        m_state->armed = mouse->clickCount == (m_state->trigger == 1 ? 2 : 1);
}

void EditText::MouseUp(Event&)
{
    if (!m_state->armed)
        return;
    // Cleared before the editor runs, as BeginEdit returns only when it closes; a release in
    // between starts no second edit.
    m_state->armed = false;
    BeginEdit();
}

void EditText::BeginEdit()
{
    std::optional<std::string> provided;
    if (m_state->handlers && m_state->handlers->textForEditing)
        provided = m_state->handlers->textForEditing();
    const std::shared_ptr<Window> window = GetWindow().lock();
    if (!window)
        return;
    std::string text = provided ? std::move(*provided) : GetText();
    const Rect bounds = GetBounds();
    const Point origin = GetOriginInWindow();
    const Point centre{origin.x + bounds.size.width * 0.5f, origin.y + bounds.size.height * 0.5f};
    // The fraction is cut off: 1.5 times a width of 75 gives 112.
    const auto width = static_cast<std::int32_t>(m_state->widthFactor * bounds.size.width);
    // Handlers may replace themselves while they run.
    const std::optional<Handlers> handlers = m_state->handlers;
    const std::optional<bool> result =
        window->RunTextEdit(centre, text, std::string(), static_cast<std::int32_t>(GetAlignment()), width,
                            m_state->firstColour, m_state->secondColour);
    // No result means cancelled; otherwise the editor has left the new text in `text`.
    if (!result) {
        if (handlers && handlers->onEditCancelled)
            handlers->onEditCancelled();
        return;
    }
    if (!handlers) {
        SetText(text);
        return;
    }
    const std::int32_t endCode = *result ? 1 : 0;
    std::visit(
        [&](const auto& handler) {
            // TextOnly cannot take two arguments and goes to the other branch. An empty
            // std::function is skipped, since calling it would throw.
            if constexpr (std::is_invocable_v<decltype(handler), const std::string&, std::int32_t>) {
                if (handler)
                    handler(text, endCode);
            } else if (handler) {
                handler(text);
            }
        },
        handlers->onEditFinished);
}

} // namespace Glass::Primitive
