/*
 * Arranges labelled colour swatches in a row, paints them and turns a press into an item index.
 * Changes to the item list or to a layout property go through Relayout, which measures the labels,
 * stores each swatch rectangle, positions the label windows and resizes the legend. Draw and the
 * hit test use those stored positions, so they are only right after a relayout. Parameter changes
 * never move anything and only ask for a repaint.
 */
#include "canvas/widgets/audio/Legend.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Cursor.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/Text.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {
const char* const kTextOnLeft = "Place Text on Left";
const char* const kLabelsYOffset = "Text Labels Y Offset";
} // namespace

Legend::Legend(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name)
{
    SetCursor(Cursor(Cursor::Hand), false);
    SetEnabled(false);
    // Relayout computes the size from the items, so a stored size would have no meaning.
    DisableSizeSaving();
    AddProperty<bool>(String(kTextOnLeft), String("Bool"), true);
    GetPropertyChangedSignal(String(kTextOnLeft)).Connect(*this, [this] { Relayout(); });
    AddProperty<int>(String(kLabelsYOffset), String("Int"), 0);
    GetPropertyChangedSignal(String(kLabelsYOffset)).Connect(*this, [this] { Relayout(); });
}

Legend::~Legend()
{
    // The labels go with the other children; the items only point at them.
    m_items.clear();
}

bool Legend::PlaceTextOnLeft() const
{
    return PropertyHolder::GetValue<bool>(String(kTextOnLeft)).ValueOr(true);
}

int Legend::FontHeight() const
{
    // Without a frame, canvas or font the height is 0, and Relayout then sizes the row from the
    // swatch alone.
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    Font* font = canvas ? canvas->GetFont(XqCore::Private::checked_value<int>(0)) : nullptr;
    return font ? font->GetHeight() : 0;
}

void Legend::RedrawIfShown()
{
    if (IsShownInTree())
        Invalidate();
}

void Legend::AddItem(std::uint32_t swatchColour, const String& label,
                     const XqCore::Private::checked_value<std::uint32_t>& labelColour)
{
    // The pool may be longer than the item list after ClearItems. The loop then does nothing and
    // the parameter at this index is used again with the connection it already has, so no second
    // handler is added.
    while (m_ownedParams.size() <= m_items.size()) {
        auto param = std::make_shared<Controller::BoolParamMemory>(true);
        param->GetValueChangedSignal().Connect(*this, [this](const bool&) { RedrawIfShown(); });
        m_ownedParams.push_back(std::move(param));
    }
    const auto index = static_cast<unsigned int>(m_items.size());
    Item item;
    // The item holds a bare pointer. The shared pointer in the pool keeps the parameter alive, and
    // growth of the pool does not move the parameter itself.
    item.parameter = m_ownedParams[index].get();
    // A parameter re-used after ClearItems starts on again.
    item.parameter->SetValue(true);
    item.colours = {swatchColour};
    item.label = new Text(GetFrame(), this, String("Legend Item %1").Arg(index), label);
    item.label->SetColor(labelColour.valid ? labelColour.value : 0xFFAAAAAAu);
    item.label->SetPreRendered(true);
    m_items.push_back(item);
    Relayout();
    RedrawIfShown();
}

void Legend::ClearItems()
{
    // Unlike in the destructor, the legend lives on here, so the labels must be deleted before the
    // list with the only pointers to them is emptied.
    for (Item& item : m_items)
        delete item.label;
    m_items.clear();
    Relayout();
    RedrawIfShown();
}

void Legend::SetItemParam(unsigned int index, Controller::BoolParam* parameter)
{
    // Null is refused because Draw and SetItemOn dereference the parameter without a check.
    if (index >= m_items.size() || !parameter)
        return;
    // The legend does not own this parameter, so the caller must keep it alive as long as the item
    // uses it.
    m_items[index].parameter = parameter;
    parameter->GetValueChangedSignal().Connect(*this, [this](const bool&) { RedrawIfShown(); });
}

void Legend::SetItemColors(unsigned int index, std::vector<std::uint32_t> colours)
{
    if (index >= m_items.size())
        return;
    m_items[index].colours = std::move(colours);
    Invalidate();
}

void Legend::SetItemOn(unsigned int index, bool on)
{
    if (index >= m_items.size())
        return;
    // This writes whichever parameter the item uses now, so one supplied through SetItemParam
    // changes for its owner as well.
    m_items[index].parameter->SetValue(on);
    Invalidate();
}

void Legend::SetItemFill(unsigned int index, const XqCore::Private::checked_value<float>& fraction)
{
    if (index >= m_items.size())
        return;
    m_items[index].fill = fraction;
    Invalidate();
}

void Legend::Relayout()
{
    const int w = Width();
    const int h = Height();
    const int fontHeight = FontHeight();

    // Two labels 40 wide with text on the left need 14 + (1 + 39 + 8 + 15) + (13 + 39 + 8 + 15) +
    // 1 = 153.
    int content = 14;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        content += (i == 0 ? 1 : 13) + (m_items[i].label->Width() - 1) + m_swatchGap + m_swatchWidth;
    if (!m_items.empty())
        content += 1;

    int x = m_rightAligned ? std::max(0, (w - 1) - content - 13) : 14;
    const int yOffset = PropertyHolder::GetValue<int>(String(kLabelsYOffset)).ValueOr(0);
    // The offset property shifts only the labels, downwards when positive; the swatches stay
    // centred.
    const int labelTop = (h - fontHeight) / 2 + yOffset;
    const int swatchTop = (h - m_swatchHeight) / 2;
    auto placeSwatch = [&](Item& item, int s) {
        // Rectangle edges are inclusive, hence the - 1: a swatch placed at 62 covers 62 to 76,
        // which is 15 pixels.
        item.swatch = {s, s + m_swatchWidth - 1, swatchTop, swatchTop + m_swatchHeight - 1};
    };
    auto placeLabel = [&](Item& item, int s) {
        item.label->SetGeometry(s, labelTop, item.label->Width(), item.label->Height());
    };
    for (Item& item : m_items) {
        if (PlaceTextOnLeft()) {
            placeLabel(item, x);
            x += item.label->Width();
            placeSwatch(item, x + m_swatchGap);
            x = item.swatch.left + m_swatchWidth;
        } else {
            placeSwatch(item, x);
            placeLabel(item, x + m_swatchWidth + m_swatchGap);
            x = item.label->GetRect().left + item.label->Width();
        }
        // This gap of 12 must agree with the 13 - 1 counted between items in the content sum
        // above.
        x += 12;
    }

    m_contentWidth = content;
    // The flags stay set so that the parent's geometry only moves the legend.
    if (content != w) {
        SetFixedWidthFlag(false);
        SetWidth(content);
    }
    SetFixedWidthFlag(true);
    // A font height of 14 gives 20, while a missing font gives 4 + 8 + 6 = 18.
    const int height = std::max(fontHeight, m_swatchHeight + 8) + 6;
    if (height != h) {
        SetFixedHeightFlag(false);
        SetHeight(height);
    }
    SetFixedHeightFlag(true);
}

void Legend::Draw(DrawContext& dc)
{
    using Mode = DrawContext::DrawMode;
    const std::uint8_t alpha = GetEffectiveAlpha();
    if (Width() >= m_contentWidth) {
        for (const Item& item : m_items) {
            const Rect& s = item.swatch;
            if (!item.parameter->GetValue()) {
                dc.FillRect(s, Mode::Outline, 0xFFFFFFFFu, alpha);
                continue;
            }
            // The frame lies one pixel outside the swatch, so the fill does not cover it.
            dc.FillRect({s.left - 1, s.right + 1, s.top - 1, s.bottom + 1}, Mode::Outline, 0xFF000000u, alpha);
            Rect area = s;
            if (item.fill.valid) {
                // The filled width is rounded to the nearest pixel. A fraction of 0.5 of 15 pixels
                // gives 7.5, so 8 are filled and the right edge is left + 7; a fraction of 0
                // leaves an empty area.
                const float product = static_cast<float>(s.right - s.left + 1) * item.fill.value;
                area.right = s.left - 1 + static_cast<int>(product + (product < 0.0f ? -0.5f : 0.5f));
            }
            if (item.colours.size() == 1) {
                dc.FillRect(area, Mode::Fill, item.colours[0], alpha);
            } else if (item.colours.size() == 2) {
                // An odd width gives the extra pixel to the second colour: 15 splits into 7 and 8.
                const int half = (area.right - area.left + 1) / 2;
                dc.FillRect({area.left, area.left + half - 1, area.top, area.bottom}, Mode::Fill, item.colours[0],
                            alpha);
                dc.FillRect({area.left + half, area.right, area.top, area.bottom}, Mode::Fill, item.colours[1], alpha);
            }
        }
    }
    Window::Draw(dc);
}

bool Legend::OnLeftMouseDown(Point p, int)
{
    if (Width() < m_contentWidth)
        return true; // too narrow to show the swatches: swallowed
    if (m_items.empty())
        return false;
    const bool textOnLeft = PlaceTextOnLeft();
    // The first item whose right end plus 6, half the gap, reaches the press wins, so a press left
    // of the row counts as item 0. With text on the left and a label ending at 53, the end is 54 +
    // 8 + 15 = 77 and the item takes presses up to 83.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        int rightEnd = m_items[i].label->GetRect().right + 1;
        if (textOnLeft)
            rightEnd += m_swatchGap + m_swatchWidth;
        if (p.x <= rightEnd + 6) {
            ItemClicked.Emit(static_cast<unsigned int>(i));
            return true;
        }
    }
    return false;
}

} // namespace UI
