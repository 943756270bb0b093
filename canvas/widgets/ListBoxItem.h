#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Font.h"
#include "canvas/core/Window.h"
#include "canvas/widgets/SliderPropertyTypes.h"

#include <cstdint>
#include <memory>

namespace Controller {
class BoolParam;
class FloatParam;
} // namespace Controller

namespace UI {

class CheckBox;
class DIBits;
class Image;
class ScrubText;

// One row of a list box: a line of text with an optional icon at either edge, a colour swatch
// whose hexadecimal value follows the text, a number, a hover or selection fill and at most one
// embedded control (a check box, a numeric readout or any accessory window). The item takes no
// input itself; its list box sets its flags and colours. The automatic tool tip is the whole text
// when the text is wider than the scroll view holding the item. An icon that could not be loaded
// counts as no icon. UI thread only.
class ListBoxItem : public Window {
public:
    using Colour = XqCore::Private::checked_value<unsigned int>;
    // The colours of a row; an unset one leaves the row to its built-in look.
    struct Colours {
        Colour text, selectedText, hoverBackground, hoverText, selectedBackground, background;
    };

    ListBoxItem(Frame* frame, Window* parent, const String& name, const String& text, DefaultFont font,
                std::shared_ptr<Image> icon, int height, bool selected, const Colour& textColour,
                const Colour& selectedTextColour, const Colour& hoverBackgroundColour, const Colour& hoverTextColour,
                const Colour& selectedBackgroundColour, const Colour& backgroundColour, int cellMargin,
                XqCore::Private::checked_value<EllipsisMode> ellipsisMode);
    ListBoxItem(Frame* frame, Window* parent, const String& name, const String& text, DefaultFont font,
                std::shared_ptr<DIBits> icon, int height, bool selected, const Colour& textColour,
                const Colour& selectedTextColour, const Colour& hoverBackgroundColour, const Colour& hoverTextColour,
                const Colour& selectedBackgroundColour, const Colour& backgroundColour, int cellMargin,
                XqCore::Private::checked_value<EllipsisMode> ellipsisMode);
    ~ListBoxItem() override;

    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("ListBox"); }
    bool ExposesChildrenToAccessibility() override { return false; }
    void OnScaleFactorChanged() override { Invalidate(); }

    void SetText(const String& text);
    const String& GetText() const { return m_text; }
    // The text as drawn: with the number and the colour value appended when they are shown.
    String GetShownText() const;
    void SetFont(DefaultFont font);
    DefaultFont GetFont() const { return m_font; }
    void SetIcon(std::shared_ptr<Image> icon);
    void SetIcon(std::shared_ptr<DIBits> bitmap);
    const std::shared_ptr<Image>& GetIcon() const { return m_icon; }
    // An icon with a size; one that failed to load has none.
    bool HasIcon() const;
    int GetIconAreaWidth() const;
    void SetIconOnLeft(bool onLeft);
    void SetHighlightIcon(bool highlight);
    bool IsHighlightIcon() const { return m_highlightIcon; }
    // Same order as ListBox::SetColors.
    void SetColors(const Colour& text, const Colour& selectedText, const Colour& hoverBackground,
                   const Colour& selectedBackground, const Colour& background, const Colour& hoverText);
    void SetDividerColor(const Colour& colour);
    const Colour& GetDividerColor() const { return m_dividerColour; }
    void SetToolTipOverride(const XqCore::Private::checked_value<String>& toolTip);
    void SetSelected(bool selected) { m_selected = selected; }
    bool IsSelected() const { return m_selected; }
    void SetHovered(bool hovered) { m_hovered = hovered; }
    bool IsHovered() const { return m_hovered; }
    void SetLeftMargin(int margin) { m_leftMargin = margin; }
    int GetLeftMargin() const { return m_leftMargin; }
    void SetCornerRadius(unsigned radius) { m_cornerRadius = radius; }
    void SetCellMargin(int margin);
    void SetReservedRightWidth(int width);
    void SetColorValue(const Colour& colour);
    void SetNumber(const XqCore::Private::checked_value<int>& number);
    // Hides Window::SetEnabled: the item also takes its disabled alpha while disabled.
    void SetEnabled(bool enabled);
    void SetDisabledAlpha(unsigned alpha);
    unsigned GetDisabledAlpha() const { return m_disabledAlpha; }
    // The alpha that dims the item and its children (disabled or dimmed look).
    void SetItemAlpha(unsigned alpha);

    // Each kind of control is attached at most once; a second call releases its parameter.
    void AttachScrubText(std::shared_ptr<Controller::FloatParam> param);
    void AttachCheckBox(std::shared_ptr<Controller::BoolParam> param);
    ScrubText* GetScrubText() const { return m_scrubText; }
    CheckBox* GetCheckBox() const { return m_checkBox; }
    void SetAccessoryWindow(Window* window);
    Window* GetAccessoryWindow() const { return m_accessoryWindow; }

private:
    Font* GetItemFont() const;
    int GetTextX() const;
    void PlaceControl(Window* control, int width, int height);

    Colours m_colours;
    Colour m_dividerColour;
    String m_text;
    std::shared_ptr<Image> m_icon;
    bool m_iconOnLeft = false;
    bool m_highlightIcon = true;
    XqCore::Private::checked_value<String> m_toolTipOverride;
    DefaultFont m_font;
    bool m_selected;
    bool m_hovered = false;
    unsigned m_disabledAlpha = 125;
    int m_leftMargin = 4;
    unsigned m_cornerRadius = 0;
    int m_cellMargin;
    std::uint32_t m_colourValue = 0;
    bool m_showColour = false;
    int m_number = 0;
    bool m_showNumber = false;
    ScrubText* m_scrubText = nullptr;
    std::shared_ptr<Controller::FloatParam> m_scrubTextParam;
    CheckBox* m_checkBox = nullptr;
    std::shared_ptr<Controller::BoolParam> m_checkBoxParam;
    XqCore::Private::checked_value<EllipsisMode> m_ellipsisMode;
    int m_reservedRightWidth = 0;
    Window* m_accessoryWindow = nullptr;
};

} // namespace UI
