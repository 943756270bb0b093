#pragma once

#include "XqBase/common/Enum.h"
#include "glass/controls/Label.h"
#include "glass/controls/PrimitiveImageView.h"
#include "glass/core/Accessibility.h"
#include "glass/core/Listeners.h"
#include "glass/core/UIControl.h"
#include "glass/core/View.h"
#include "glass/draw/DrawContext.h"
#include "glass/draw/Typeface.h"
#include "glass/style/LinearGradient.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Glass::Primitive {

// Where the text stands relative to the image.
XQ_ENUM(ButtonTextPosition, std::int32_t, Left, Right, Top, Bottom);

// The self-drawing push button: a rounded background (colour or gradient) and border, with an
// image and a label as child views that it arranges in its own flex node. Every look can differ
// per mode (hover and pressed flags) and state (active flag); an unset look falls back within its
// state: HoverPressed to Pressed, Hover, then Normal; Hover and Pressed to Normal. Left presses,
// keypad Enter and the accessibility default action call the owner's press, click and release.
// UI thread only; handlers run synchronously inside the input call.
class Button : public View,
               public ViewHierarchyListener,
               public KeyboardListener,
               public MouseListener,
               public UIControl,
               public IsAccessible {
public:
    struct ModeNormal {};
    struct ModeHover {};
    struct ModePressed {};
    struct ModeHoverPressed {};
    struct Mode : std::variant<ModeNormal, ModeHover, ModePressed, ModeHoverPressed> {
        using Normal = ModeNormal;
        using Hover = ModeHover;
        using Pressed = ModePressed;
        using HoverPressed = ModeHoverPressed;
        using variant::variant;
    };
    struct StateActive {};
    struct StateInactive {};
    struct State : std::variant<StateActive, StateInactive> {
        using Active = StateActive;
        using Inactive = StateInactive;
        using variant::variant;
    };
    // "Normal", "Hover", "Pressed", "HoverPressed"; "Active", "Inactive".
    static const char* Name(const Mode& mode);
    static const char* Name(const State& state);

    // Each function counts as set while it has a target; the defaults do nothing.
    struct Handlers {
        std::function<void()> onPress = [] {};
        std::function<void()> onClick = [] {};
        std::function<void()> onRelease = [] {};
    };

    // The keypad Enter key; Return (13) alone presses nothing by default, but may end a keypad press.
    static constexpr std::int32_t kEnterKey = 0x1000;
    static constexpr std::int32_t kReturnKey = 13;
    static constexpr std::int32_t kSpaceKey = 32;

    Button(MVTag tag, const Rect& frame);
    ~Button() override;

    void Init() override;
    void Draw(const Rect& rect, DrawContext& context) override;

    void SetBackgroundColor(std::optional<ColorOrGradient> value, const Mode& mode, const State& state);
    void SetBorderColor(std::optional<Color> value, const Mode& mode, const State& state);
    void SetTextColor(std::optional<Color> value, const Mode& mode, const State& state);
    void SetImage(std::optional<Image> value, const Mode& mode, const State& state);
    // The entry of that mode; an empty Active entry gives the Inactive one of the same mode.
    std::optional<ColorOrGradient> GetBackgroundColor(const Mode& mode, const State& state) const;
    std::optional<Color> GetBorderColor(const Mode& mode, const State& state) const;
    std::optional<Color> GetTextColor(const Mode& mode, const State& state) const;
    // Resolved along the mode chain within the state, as drawn.
    std::optional<Image> GetImage(const Mode& mode, const State& state) const;

    // An empty text detaches the label; an empty string keeps it.
    void SetText(std::optional<std::string> text);
    std::optional<std::string> GetText() const;
    void SetTextPosition(ButtonTextPosition position);
    ButtonTextPosition GetTextPosition() const;
    void SetTextImageSpacing(float spacing);
    float GetTextImageSpacing() const;
    void SetFont(const Typeface& font);
    Typeface GetFont() const;
    // The label's own setting; nothing is re-measured or redrawn.
    void SetTextTruncation(std::optional<TextTruncationMode> mode);
    std::optional<TextTruncationMode> GetTextTruncation() const;
    void SetCornerRadius(const Float4Dim& radius);
    Float4Dim GetCornerRadius() const;
    void SetBorderWidth(float width);
    float GetBorderWidth() const;

    // Each redraws only on a change.
    void SetActive(bool active);
    void SetHover(bool hover);
    void SetPressed(bool pressed);
    bool IsActive() const;
    bool IsHover() const;
    bool IsPressed() const;
    // Sets hover, then pressed, from the mode.
    void SetMode(const Mode& mode);
    Mode GetMode() const;
    State GetState() const;

    void SetHandlers(std::optional<Handlers> handlers);
    // The key codes whose key-down presses the focused button; the keypad Enter key by default.
    // The press ends on the release of that key, of Enter or of Return.
    void SetActivationKeys(std::vector<std::int32_t> keys);
    void SetAccessibilityRole(std::uint32_t role);
    void SetAccessibilityName(std::string name);

    // Hands text, colour and image to the children and attaches them in the order the text
    // position gives; the setters call it.
    void UpdateLabel();

    const std::shared_ptr<ImageView>& GetImageView() const { return m_image; }
    const std::shared_ptr<Label>& GetLabel() const { return m_label; }

    // Input.
    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    void MouseEntered(Event& event) override;
    void MouseExited(Event& event) override;
    std::int32_t KeyDown(Event& event) override;
    std::int32_t KeyUp(Event& event) override;
    void ViewWillMoveToWindow(std::shared_ptr<Window> window) override;

    // Accessibility: the default action is a click at the centre.
    void PerformAccessibilityAction() override;
    std::uint32_t GetAccessibilityRole() override;
    std::string GetAccessibilityName() override;
    std::optional<UI::AccessibilityValue> GetAccessibilityValue() override;

private:
    struct Impl;
    void beginPress();
    void endPress(std::optional<Point> location);

    std::unique_ptr<Impl> m_impl;
    std::shared_ptr<ImageView> m_image;
    std::shared_ptr<Label> m_label;
};

} // namespace Glass::Primitive
