#include "canvas/core/Menu.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"

#include <algorithm>
#include <cstdlib>

namespace UI {

namespace {

constexpr int NoSave = 4;
constexpr unsigned DisabledFont = 9;

std::uint8_t AlphaOf(std::uint32_t argb)
{
    return static_cast<std::uint8_t>(argb >> 24);
}

} // namespace

Menu::Menu(Frame* frame, Window* parent, const String& name, MenuStyle style)
    : Window(frame, parent, name), m_itemHeight(style == Framed ? 22 : 18),
      m_verticalMargin(style == Framed ? 0 : 1), m_style(style)
{
    struct ColorProperty {
        const char* name;
        const char* paletteEntry;
        std::uint32_t fallback;
        std::uint32_t* member;
    };
    const ColorProperty properties[] = {
        {"Menu Separator Color", "ComboBoxPopupSeparatorColor", 0xFF0AC850u, &m_separatorColor},
        {"Disabled Item Color", "MenuUnselectedColor", 0xFF646464u, &m_disabledItemColor},
        {"Disabled Text Color", "MenuTextUnselectedColor", 0xFFBEBEBEu, &m_disabledTextColor},
    };
    const Trackable& self = *this;
    for (const ColorProperty& p : properties) {
        const String key(p.name);
        AddProperty<unsigned int>(key, String("Color"), PaletteColorOr(p.paletteEntry, p.fallback));
        GetPropertyChangedSignal(key).Connect(self, [this, p] { OnColorProperty(p.name, *p.member); });
    }
    for (const ColorProperty& p : properties)
        *p.member = GetValue<unsigned int>(String(p.name)).value;
    OnPaletteChanged();
    SetDynamicLayout(NoSave);
    Hide();
}

Menu::~Menu() = default;

void Menu::OnColorProperty(const char* name, std::uint32_t& member)
{
    member = GetValue<unsigned int>(String(name)).value;
    if (IsShownInTree() && GetFrame())
        GetFrame()->InvalidateRect(this, GetFrameRect(), false);
}

void Menu::OnPaletteChanged()
{
    m_frameColor = PaletteColorOr("MenuFrameColor", 0xFF0A963Cu);
    m_selectedColor = PaletteColorOr("MenuSelectedColor", 0xFF0AFF64u);
    m_unselectedColor = PaletteColorOr("MenuUnselectedColor", 0xFF0A9678u);
    m_selectedTextColor = PaletteColorOr("MenuTextSelectedColor", 0xFF960A32u);
    m_unselectedTextColor = PaletteColorOr("MenuTextUnselectedColor", 0xFF960A32u);
    SetColor(PaletteColorOr("DialogBackgroundColor", 0xFF3C3C3Cu));
}

void Menu::ClearItems()
{
    std::vector<Item> items;
    items.swap(m_items);
    m_highlight.reset();
    for (Item& item : items)
        delete item.text;
    m_doubleSeparator.reset();
    m_sealed = false;
    UpdateLayout();
}

Window* Menu::MakeTextWindow(const String& text)
{
    const String name = String("Text Item %1").Arg(static_cast<unsigned>(m_items.size()));
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    if (canvas)
        return canvas->GetControlCreators().CreateText(GetFrame(), this, name, text);
    return StandardControlCreators().CreateText(GetFrame(), this, name, text);
}

Signal<>& Menu::AddTextItem(const String& text)
{
    if (m_sealed)
        return m_spare;
    return AddItem(MakeTextWindow(text), nullptr);
}

Signal<>& Menu::AddItem(Window* text, Menu* submenu)
{
    if (m_sealed)
        return m_spare;
    Item item;
    item.text = text;
    item.submenu = submenu;
    item.chosen = std::make_shared<Signal<>>();
    m_items.push_back(item);
    if (submenu)
        submenu->m_topLevel = false;
    UpdateLayout();
    return *m_items.back().chosen;
}

void Menu::AddDisabledItem(const String& text)
{
    if (m_sealed)
        return;
    Window* window = MakeTextWindow(text);
    const String font("Font");
    if (window->FindProperty(font)) {
        const XqCore::Private::checked_value<unsigned int> current = window->GetValue<unsigned int>(font);
        if (!current.valid || current.value != DisabledFont)
            window->SetValue<unsigned int>(font, DisabledFont);
    }
    AddItem(window, nullptr);
    m_items.back().disabled = true;
}

void Menu::UpdateLayout()
{
    const int height = 1 + static_cast<int>(m_items.size()) * GetPitch();
    int width = 0;
    for (const Item& item : m_items)
        width = std::max(width, 2 * m_horizontalMargin + (item.text ? item.text->Width() : 0));
    if (m_minimumWidth)
        width = std::max(width, *m_minimumWidth);
    if (width != Width() || height != Height()) {
        SetFixedWidthFlag(false);
        SetFixedHeightFlag(false);
        SetGeometry(GetRect().left, GetRect().top, width, height);
        SetFixedWidthFlag(true);
        SetFixedHeightFlag(true);
    } else {
        LayoutItems();
    }
}

void Menu::LayoutItems()
{
    const int w = Width();
    const int pitch = GetPitch();
    int fontHeight = 0;
    if (Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr)
        if (Font* font = canvas->GetFont(XqCore::Private::checked_value<int>(0)))
            fontHeight = font->GetHeight();
    const Point origin = GetFramePosition();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        const int index = static_cast<int>(i);
        item.rect.left = m_verticalMargin;
        item.rect.right = w - 1 - m_verticalMargin;
        item.rect.top = m_verticalMargin + index * pitch;
        item.rect.bottom = item.rect.top + m_itemHeight - 1;
        if (item.submenu)
            item.submenu->SetGeometryInFrame(origin.x + item.rect.right + 2, origin.y + item.rect.top,
                                             item.submenu->Width(), item.submenu->Height());
        if (!item.text)
            continue;
        const int tw = item.text->Width();
        int x;
        if (m_textAlignment == 1)
            x = (w - tw) / 2;
        else if (m_textAlignment == 0)
            x = m_verticalMargin + m_horizontalMargin;
        else
            x = w - tw - m_verticalMargin - m_horizontalMargin;
        const int y = index * pitch + (m_itemHeight - fontHeight) / 2 + m_verticalMargin;
        item.text->SetGeometry(x, y, tw, item.text->Height());
    }
}

bool Menu::Inside(const Point& p) const
{
    return p.x >= 0 && p.x <= Width() - 1 && p.y >= 0 && p.y <= Height() - 1;
}

std::optional<unsigned> Menu::HitTest(const Point& local)
{
    if (m_items.empty() || !Inside(local))
        return std::nullopt;
    const unsigned index = static_cast<unsigned>(local.y / GetPitch());
    if (index >= m_items.size())
        return std::nullopt;
    return index;
}

void Menu::ForEachSubmenu(const std::function<void(Menu&)>& apply)
{
    for (Item& item : m_items)
        if (item.submenu)
            apply(*item.submenu);
}

void Menu::SetTextAlignment(int alignment)
{
    ForEachSubmenu([alignment](Menu& m) { m.SetTextAlignment(alignment); });
    m_textAlignment = alignment;
    UpdateLayout();
}

void Menu::SetHorizontalMargin(int margin)
{
    ForEachSubmenu([margin](Menu& m) { m.SetHorizontalMargin(margin); });
    m_horizontalMargin = margin;
    UpdateLayout();
}

void Menu::SetMinimumWidth(int width)
{
    ForEachSubmenu([width](Menu& m) { m.SetMinimumWidth(width); });
    m_minimumWidth = width;
    UpdateLayout();
}

void Menu::SetItemHeight(int height)
{
    m_itemHeight = height;
    UpdateLayout();
}

void Menu::SetVerticalMargin(int margin)
{
    m_verticalMargin = margin;
    UpdateLayout();
}

void Menu::SetMenuColors(std::uint32_t frame, std::uint32_t unselected, std::uint32_t selected)
{
    m_frameColor = frame;
    m_unselectedColor = unselected;
    m_selectedColor = selected;
    Invalidate();
}

void Menu::SetArrowBitmaps(std::shared_ptr<DIBits> highlighted, std::shared_ptr<DIBits> normal)
{
    m_highlightedArrow = std::move(highlighted);
    m_normalArrow = std::move(normal);
}

int Menu::GetCascadeWidth() const
{
    int widest = 0;
    for (const Item& item : m_items)
        if (item.submenu)
            widest = std::max(widest, item.submenu->GetCascadeWidth());
    return Width() + widest;
}

int Menu::GetCascadeHeight() const
{
    int tallest = 0;
    for (const Item& item : m_items)
        if (item.submenu)
            tallest = std::max(tallest, item.submenu->GetCascadeHeight());
    return Height() + tallest;
}

Menu* Menu::GetOpenSubmenu() const
{
    if (!m_highlight || *m_highlight >= m_items.size())
        return nullptr;
    return m_items[*m_highlight].submenu;
}

void Menu::Popup()
{
    if (m_items.empty())
        return;
    Show();
    MoveBehindSibling(nullptr);
    Frame* frame = GetFrame();
    if (!m_sealed && frame) {
        const int top = std::min(GetRect().top, frame->GetSize().height - Height());
        SetGeometry(GetRect().left, top, Width(), Height());
    }
    if (m_topLevel && frame)
        frame->SetMouseCapture(this);
    m_sealed = true;
}

void Menu::PopupAt(Window* anchor, std::optional<Point> position)
{
    if (m_items.empty())
        return;
    Frame* frame = GetFrame();
    Point at;
    if (position) {
        const Point a = anchor ? anchor->GetFramePosition() : Point{};
        at = {a.x + position->x, a.y + position->y};
    } else if (frame) {
        at = frame->GetCursorPosition();
    }
    const Size frameSize = frame ? frame->GetSize() : Size{};
    const Point clamped{at.x < 0 ? 0 : std::min(at.x, frameSize.width - Width()),
                        at.y < 0 ? 0 : std::min(at.y, frameSize.height - Height())};
    m_openingOffset = Point{at.x - clamped.x, at.y - clamped.y};
    SetGeometryInFrame(clamped.x, clamped.y, Width(), Height());
    Popup();
}

void Menu::Dismiss()
{
    Frame* frame = GetFrame();
    if (m_topLevel && frame && frame->GetCaptureWindow())
        frame->ReleaseMouseCapture();
    if (Menu* sub = GetOpenSubmenu())
        sub->Dismiss();
    m_highlight.reset();
    Hide();
    m_closed.Emit();
}

void Menu::SetHighlight(std::optional<unsigned> index)
{
    if (index && *index >= m_items.size())
        return;
    if (m_highlight) {
        if (*m_highlight >= m_items.size())
            return;
        if (Menu* sub = m_items[*m_highlight].submenu)
            sub->Dismiss();
    }
    m_highlight = index;
    if (m_highlight)
        if (Menu* sub = m_items[*m_highlight].submenu)
            sub->Popup();
    Invalidate();
}

Point Menu::ToSubmenu(const Point& p, const Menu* submenu) const
{
    const Point mine = GetFramePosition();
    const Point theirs = submenu->GetFramePosition();
    return {p.x + mine.x - theirs.x, p.y + mine.y - theirs.y};
}

bool Menu::OnMouseMove(Point p, int modifiers)
{
    if (Menu* sub = GetOpenSubmenu(); sub && sub->OnMouseMove(ToSubmenu(p, sub), modifiers))
        return true;
    if (!Inside(p))
        return false;
    SetHighlight(HitTest(p));
    return m_topLevel || m_highlight.has_value();
}

bool Menu::OnLeftMouseDown(Point p, int modifiers)
{
    if (Menu* sub = GetOpenSubmenu(); sub && sub->OnLeftMouseDown(ToSubmenu(p, sub), modifiers))
        return true;
    if (Inside(p))
        if (const std::optional<unsigned> hit = HitTest(p); hit && !EmitAndSurvive(*hit))
            return true;
    const bool topLevel = m_topLevel;
    Dismiss();
    return topLevel;
}

bool Menu::EmitAndSurvive(unsigned index)
{
    // The signal may outlive the item (a handler may clear the menu) and the menu itself.
    const std::shared_ptr<Signal<>> chosen = m_items[index].chosen;
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
    chosen->Emit();
    return !alive.expired();
}

bool Menu::OnRightMouseDown(Point p, int modifiers)
{
    if (Menu* sub = GetOpenSubmenu(); sub && sub->OnRightMouseDown(ToSubmenu(p, sub), modifiers))
        return true;
    if (Inside(p))
        if (const std::optional<unsigned> hit = HitTest(p)) {
            const std::shared_ptr<Signal<>> chosen = m_items[*hit].chosen;
            Dismiss();
            chosen->Emit();
            return true;
        }
    const bool topLevel = m_topLevel;
    Dismiss();
    return topLevel;
}

bool Menu::OnRightMouseUp(Point p, int modifiers)
{
    auto near = [&p](Point q) { return std::abs(p.x - q.x) < 5 && std::abs(p.y - q.y) < 5; };
    if ((m_openingOffset && near(*m_openingOffset)) || near(Point{0, 0}))
        return true;
    if (Menu* sub = GetOpenSubmenu(); sub && sub->OnRightMouseUp(ToSubmenu(p, sub), modifiers))
        return true;
    if (Inside(p))
        if (const std::optional<unsigned> hit = HitTest(p); hit && !EmitAndSurvive(*hit))
            return true;
    Dismiss();
    return true;
}

void Menu::Draw(DrawContext& dc)
{
    if (m_style == Framed)
        DrawFramed(dc);
    else if (m_style == Plain)
        Window::Draw(dc);
}

void Menu::DrawFramed(DrawContext& dc)
{
    const int w = Width();
    const int h = Height();
    dc.FillRect({0, w - 1, 0, h - 1}, DrawContext::DrawMode::Outline, m_frameColor, AlphaOf(m_frameColor));
    dc.FillRect({1, w - 2, 1, h - 2}, DrawContext::DrawMode::Fill, m_unselectedColor, AlphaOf(m_unselectedColor));
    const int n = m_itemInset;
    const std::uint8_t separatorAlpha = AlphaOf(m_separatorColor);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        const Rect& r = item.rect;
        const bool highlighted = m_highlight && *m_highlight == i;
        if (highlighted && !item.disabled)
            dc.FillRect({r.left + n + 1, r.right - n - 1, r.top + n + 1, r.bottom - n}, DrawContext::DrawMode::Fill,
                        m_selectedColor, AlphaOf(m_selectedColor));
        if (i > 0) {
            if (m_doubleSeparator && i == *m_doubleSeparator + 1) {
                dc.DrawLine({0, r.top - 1}, {w, r.top - 1}, m_separatorColor, false, separatorAlpha, 1.0f);
                dc.DrawLine({0, r.top + 1}, {w, r.top + 1}, m_separatorColor, false, separatorAlpha, 1.0f);
            } else if (w - 2 > 2) {
                for (int x = 2; x < w - 2; x += 2)
                    dc.DrawPoint({x, r.top}, m_separatorColor, separatorAlpha);
            }
        }
        if (item.submenu && !item.submenu->GetItems().empty() && m_highlightedArrow && m_normalArrow) {
            DIBits& arrow = highlighted ? *m_highlightedArrow : *m_normalArrow;
            const int aw = m_highlightedArrow->Width();
            const int ah = m_highlightedArrow->Height();
            dc.DrawBitmap(arrow, arrow.GetRect(), {w - aw - n - 2, r.top + (m_itemHeight - ah) / 2},
                          GetEffectiveAlpha());
        }
        if (!item.text)
            continue;
        if (item.disabled) {
            dc.FillRect({r.left + n, r.right - n, r.top + n, r.bottom - n + 1}, DrawContext::DrawMode::Fill,
                        m_disabledItemColor, AlphaOf(m_disabledItemColor));
            item.text->SetColor(m_disabledTextColor);
        } else {
            item.text->SetColor(highlighted ? m_selectedTextColor : m_unselectedTextColor);
        }
    }
    Window::Draw(dc);
}

} // namespace UI
