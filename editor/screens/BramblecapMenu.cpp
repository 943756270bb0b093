#include "editor/screens/BramblecapMenu.h"

#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"

namespace UI {

namespace {

std::uint8_t AlphaOf(std::uint32_t argb)
{
    return static_cast<std::uint8_t>(argb >> 24);
}

} // namespace

BramblecapMenu::BramblecapMenu(Frame* frame, Window* parent, const String& name)
    : Menu(frame, parent, name, MenuStyle::Plain)
{
    m_arrowImages[1] = std::make_shared<Image>(String(kArrowSelectedPath));
    m_arrowImages[0] = std::make_shared<Image>(String(kArrowUnselectedPath));
}

BramblecapMenu::~BramblecapMenu()
{
    m_arrowImages = {};
}

void BramblecapMenu::Draw(DrawContext& dc)
{
    const Colors c = GetColors();
    const int w = Width();
    const int h = Height();
    dc.FillRect({0, w - 1, 0, h - 1}, DrawContext::DrawMode::Outline, c.frame, AlphaOf(c.frame));
    dc.FillRect({1, w - 2, 1, h - 2}, DrawContext::DrawMode::Fill, c.unselected, AlphaOf(c.unselected));

    const int arrowX = w - m_arrowImages[0]->GetWidth() - 2;
    const int arrowOffset = (GetItemHeight() - m_arrowImages[0]->GetHeight()) / 2;
    const std::optional<unsigned> selection = GetHighlight();
    const std::vector<Item>& items = GetItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const Rect& r = item.rect;
        const bool highlighted = selection && *selection == i;
        if (highlighted && !item.disabled)
            dc.FillRect({r.left + 1, r.right - 1, r.top + 1, r.bottom}, DrawContext::DrawMode::Fill, c.selected,
                        AlphaOf(c.selected));
        if (i > 0)
            dc.DrawLine({0, r.top - 1}, {w, r.top - 1}, c.frame, false, 255, 1.0f);
        if (item.submenu && !item.submenu->GetItems().empty())
            dc.DrawImage(*m_arrowImages[highlighted ? 1 : 0], {arrowX, r.top + arrowOffset}, GetEffectiveAlpha());
        if (!item.text)
            continue;
        if (item.disabled) {
            // One row taller than the item: the row below belongs to the next separator.
            dc.FillRect({r.left, r.right, r.top, r.bottom + 1}, DrawContext::DrawMode::Fill, c.disabledItem,
                        AlphaOf(c.disabledItem));
            item.text->SetColor(c.disabledText);
        } else {
            item.text->SetColor(highlighted ? c.selectedText : c.unselectedText);
        }
    }
    Window::Draw(dc);
}

} // namespace UI
