#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "controller/BoolParam.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class Text;

// One row of items explaining the colours of another view: each item is a short coloured bar (the
// swatch) beside a text label, filled with a black frame while its bool parameter is on and a
// hollow white frame while it is off. A click reports the item's index; what it means is the
// owner's business. The legend sizes itself to its items and starts disabled, so it receives
// clicks only once its owner enables it. UI thread only; signals are emitted synchronously.
class Legend : public Window {
public:
    using String = XqCore::Private::String;

    struct Item {
        Controller::BoolParam* parameter = nullptr;
        // One colour fills the swatch, two fill its halves, any other count none.
        std::vector<std::uint32_t> colours;
        Text* label = nullptr;
        Rect swatch{0, -1, 0, -1};
        XqCore::Private::checked_value<float> fill;
    };

    Legend(Frame* frame, Window* parent, const String& name);
    ~Legend() override;

    void Draw(DrawContext& dc) override;
    bool OnLeftMouseDown(Point p, int modifiers) override;

    // The label colour 0xFFAAAAAA when unset.
    void AddItem(std::uint32_t swatchColour, const String& label,
                 const XqCore::Private::checked_value<std::uint32_t>& labelColour);
    // Keeps the owned parameters for the next items.
    void ClearItems();
    // Index setters ignore an index at or past the item count.
    void SetItemParam(unsigned int index, Controller::BoolParam* parameter);
    void SetItemColors(unsigned int index, std::vector<std::uint32_t> colours);
    void SetItemOn(unsigned int index, bool on);
    void SetItemFill(unsigned int index, const XqCore::Private::checked_value<float>& fraction);
    // Takes effect at the next relayout.
    void SetRightAligned(bool rightAligned) { m_rightAligned = rightAligned; }
    void Relayout();
    void RedrawIfShown();

    const std::vector<Item>& GetItems() const { return m_items; }
    int GetContentWidth() const { return m_contentWidth; }
    int GetSwatchWidth() const { return m_swatchWidth; }
    int GetSwatchGap() const { return m_swatchGap; }

    Signal<unsigned int> ItemClicked;

private:
    bool PlaceTextOnLeft() const;
    int FontHeight() const;

    const int m_swatchWidth = 15;
    const int m_swatchHeight = 4;
    const int m_swatchGap = 8;
    bool m_rightAligned = true;
    std::vector<std::shared_ptr<Controller::BoolParamMemory>> m_ownedParams;
    std::vector<Item> m_items;
    int m_contentWidth = 0;
};

} // namespace UI
