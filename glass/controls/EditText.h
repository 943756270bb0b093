#pragma once

#include "glass/controls/Label.h"
#include "glass/core/Listeners.h"
#include "glass/core/UIControl.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

// A label whose text the user edits in place: a click (or, once switched, a double click) opens
// the window's modal one-line editor over it, pre-filled, and a commit goes to the owner's
// handler or, without handlers, becomes the label's text. UI thread only; the edit runs inside
// the release notification and returns when the editor closes.
namespace Glass::Primitive {

class EditText : public Label, public MouseListener, public UIControl {
public:
    struct Handlers {
        using TextOnly = std::function<void(const std::string&)>;
        // The second argument is the end code: 0 Enter, 1 Tab, a click outside or focus loss.
        using TextAndEndCode = std::function<void(const std::string&, std::int32_t)>;

        std::function<std::optional<std::string>()> textForEditing = [] { return std::optional<std::string>(); };
        std::variant<TextOnly, TextAndEndCode> onEditFinished = TextOnly([](const std::string&) {});
        // Run when the user cancels, so a control can end the gesture that opened the editor.
        std::function<void()> onEditCancelled;
    };

    EditText(MVTag tag, const Rect& frame);
    ~EditText() override;

    // An empty value removes the handlers.
    void SetHandlers(std::optional<Handlers> handlers);
    // 1 once switched to double clicks, else 0; there is no way back.
    void SetEditsOnDoubleClick();
    std::int32_t GetEditTrigger() const;
    void SetEditWidthFactor(float factor);
    float GetEditWidthFactor() const;
    // Handed to the window's editor as its text and background colours.
    void SetEditColors(std::optional<Color> first, std::optional<Color> second);
    std::optional<Color> GetFirstEditColor() const;
    std::optional<Color> GetSecondEditColor() const;

    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    // Runs the editor; nothing without a window.
    void BeginEdit();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Glass::Primitive
