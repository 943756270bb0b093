#include "canvas/widgets/ListBox.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/ScrollBar.h"
#include "canvas/widgets/ScrollView.h"

#include <algorithm>

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

enum Key : int {
    PageUp = 0x21,
    PageDown = 0x22,
    End = 0x23,
    Home = 0x24,
    Left = 0x25,
    Up = 0x26,
    Right = 0x27,
    Down = 0x28,
};

// Items are windows of the scroll view as well: when the window tree has already deleted one
// (its list box went while an owner still held the item), the last reference must not delete it
// again.
std::shared_ptr<ListBoxItem> Share(ListBoxItem* item)
{
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = item->GetToken();
    return std::shared_ptr<ListBoxItem>(item, [alive](ListBoxItem* p) {
        if (!alive.expired())
            delete p;
    });
}

// False when a slot deleted the list box; the caller must then touch nothing of it.
template <class... A, class... V> bool EmitAlive(Window& window, Signal<A...>& signal, V&&... values)
{
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = window.GetToken();
    signal.Emit(std::forward<V>(values)...);
    return !alive.expired();
}

} // namespace

ListBox::ListBox(Frame* frame, Window* parent, const String& name, const Colour& textColour,
                 const Colour& selectedTextColour, const Colour& hoverBackgroundColour,
                 const Colour& selectedBackgroundColour, ScrollBar*, ScrollBar*, const Colour& backgroundColour,
                 const Colour& hoverTextColour, checked_value<EllipsisMode> ellipsisMode)
    : Window(frame, parent, name),
      m_colours{textColour,        selectedTextColour,       hoverBackgroundColour,
                hoverTextColour,   selectedBackgroundColour, backgroundColour},
      m_ellipsisMode(ellipsisMode)
{
    m_scrollView = new ScrollView(frame, this, String("Scroll View"), ScrollView::VerticalStack, ScrollView::Never);
    SetGeometry(GetRect().left, GetRect().top, 200, 250);

    if (Canvas* canvas = frame ? frame->GetCanvas() : nullptr)
        RegisterSliderPropertyTypes(canvas->GetPropertySerializer());

    const Trackable& self = *this;
    AddProperty("Icon On Left", "Bool", m_iconOnLeft);
    GetPropertyChangedSignal("Icon On Left").Connect(self, [this] {
        m_iconOnLeft = GetValue<bool>(String("Icon On Left")).ValueOr(false);
        ForEachItem([this](ListBoxItem& item) { item.SetIconOnLeft(m_iconOnLeft); });
    });
    AddProperty("Highlight Icon", "Bool", m_highlightIcon);
    GetPropertyChangedSignal("Highlight Icon").Connect(self, [this] {
        m_highlightIcon = GetValue<bool>(String("Highlight Icon")).ValueOr(false);
        ForEachItem([this](ListBoxItem& item) { item.SetHighlightIcon(m_highlightIcon); });
    });
    AddProperty("Cell Height", "Int", m_cellHeight);
    GetPropertyChangedSignal("Cell Height").Connect(self, [this] {
        SetCellHeight(GetValue<int>(String("Cell Height")).ValueOr(0));
    });
    AddProperty("Cell Margin", "Int", m_cellMargin);
    GetPropertyChangedSignal("Cell Margin").Connect(self, [this] {
        SetCellMargin(GetValue<int>(String("Cell Margin")).ValueOr(0));
    });
    AddProperty("Cell Left Margin", "Int", 4);
    GetPropertyChangedSignal("Cell Left Margin").Connect(self, [this] {
        const int margin = GetValue<int>(String("Cell Left Margin")).ValueOr(0);
        ForEachItem([margin](ListBoxItem& item) { item.SetLeftMargin(margin); });
    });
    AddProperty("Cell Round Rect Raidus", "UInt", 0u);
    GetPropertyChangedSignal("Cell Round Rect Raidus").Connect(self, [this] {
        const unsigned radius = GetValue<unsigned int>(String("Cell Round Rect Raidus")).ValueOr(0u);
        ForEachItem([radius](ListBoxItem& item) { item.SetCornerRadius(radius); });
    });
    const std::uint32_t borderDefault = m_borderColour.valid ? m_borderColour.value : GetColor();
    AddProperty("Border Color", "Color", borderDefault);
    GetPropertyChangedSignal("Border Color").Connect(self, [this] {
        m_borderColour = GetValue<unsigned int>(String("Border Color"));
        Invalidate();
    });
    // Dividers appear only once the property changes.
    AddProperty("Divider Color", "Color", borderDefault);
    GetPropertyChangedSignal("Divider Color").Connect(self, [this] {
        m_dividerColour = GetValue<unsigned int>(String("Divider Color"));
        ForEachItem([this](ListBoxItem& item) { item.SetDividerColor(m_dividerColour); });
    });
    AddProperty("Font", "Font", m_font);
    GetPropertyChangedSignal("Font").Connect(self, [this] {
        m_font = GetValue<DefaultFont>(String("Font")).ValueOr(DEFAULTFONT_NORMAL);
        ForEachItem([this](ListBoxItem& item) { item.SetFont(m_font); });
    });
    AddProperty("Disabled Item Alpha", "UInt", m_disabledItemAlpha);
    GetPropertyChangedSignal("Disabled Item Alpha").Connect(self, [this] {
        m_disabledItemAlpha = GetValue<unsigned int>(String("Disabled Item Alpha")).ValueOr(0u);
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            m_items[i]->SetDisabledAlpha(m_disabledItemAlpha);
            if (m_dimItemsAfterSelection && i > m_selection.value)
                m_items[i]->SetItemAlpha(m_disabledItemAlpha);
        }
    });
}

ListBox::~ListBox()
{
    // Leave the scroll view's content list alone while the rows go.
    if (m_scrollView) {
        ScrollView::ScopedLayoutSuspension suspended(*m_scrollView);
        m_items.clear();
    }
}

void ListBox::ForEachItem(const std::function<void(ListBoxItem&)>& apply)
{
    for (const std::shared_ptr<ListBoxItem>& item : m_items)
        apply(*item);
}

Rect ListBox::GetContentRect() const
{
    return {0, Width() - 1, 0, Height() - 1};
}

void ListBox::OnResized()
{
    if (!m_scrollView)
        return;
    const Rect r = GetContentRect();
    m_scrollView->SetGeometry(r.left, r.top, r.Width(), r.Height());
}

void ListBox::Draw(DrawContext& dc)
{
    const Rect local = GetLocalRect();
    const std::uint8_t alpha = GetEffectiveAlpha();
    dc.FillRect(local, DrawContext::DrawMode::Fill, GetColor(), alpha);
    Window::Draw(dc);
    dc.FillRect(local, DrawContext::DrawMode::Outline, m_borderColour.value, alpha);
}

std::shared_ptr<ListBoxItem> ListBox::InsertItem(const String& text, std::shared_ptr<Image> icon, Index position)
{
    const unsigned n = static_cast<unsigned>(m_items.size());
    const unsigned at = position.valid ? std::min(position.value, n) : n;
    if (m_selection.valid && m_selection.value >= at)
        ++m_selection.value;
    // The anchor names an item too; keep it on the same one.
    if (!m_items.empty() && m_anchor >= at)
        ++m_anchor;

    std::shared_ptr<ListBoxItem> item = Share(new ListBoxItem(
        GetFrame(), m_scrollView, String("ListBoxItem %1").Arg(n), text, m_font, std::move(icon), m_cellHeight, false,
        m_colours.text, m_colours.selectedText, m_colours.hoverBackground, m_colours.hoverText,
        m_colours.selectedBackground, m_colours.background, m_cellMargin, m_ellipsisMode));
    item->SetIconOnLeft(m_iconOnLeft);
    item->SetHighlightIcon(m_highlightIcon);
    item->SetDividerColor(m_dividerColour);
    item->SetLeftMargin(GetValue<int>(String("Cell Left Margin")).ValueOr(0));
    item->SetCornerRadius(GetValue<unsigned int>(String("Cell Round Rect Raidus")).ValueOr(0u));
    m_items.insert(m_items.begin() + at, item);
    item->SetEnabled(IsEnabled());
    m_scrollView->InsertStackedWindow(static_cast<int>(at), item.get());
    Invalidate();
    return item;
}

std::shared_ptr<ListBoxItem> ListBox::AddItem(const String& text)
{
    return InsertItem(text, nullptr, {});
}

std::shared_ptr<ListBoxItem> ListBox::AddItem(const String& text, std::shared_ptr<DIBits> bitmap, Index position)
{
    return InsertItem(text, bitmap ? std::make_shared<Image>(std::move(bitmap)) : nullptr, position);
}

void ListBox::RemoveItem(unsigned index)
{
    if (!InRange(index))
        return;
    if (m_selection.valid) {
        if (m_selection.value == index)
            m_selection = {};
        else if (m_selection.value > index)
            --m_selection.value;
    }
    if (m_anchor > index)
        --m_anchor;
    m_items.erase(m_items.begin() + index);
    if (m_anchor >= m_items.size())
        m_anchor = m_items.empty() ? 0 : static_cast<unsigned>(m_items.size() - 1);
    Invalidate();
}

void ListBox::Clear()
{
    {
        ScrollView::ScopedLayoutSuspension suspended(*m_scrollView);
        m_items.clear();
    }
    m_selection = {};
    m_anchor = 0;
    Invalidate();
}

ListBoxItem* ListBox::GetItem(unsigned index) const
{
    return InRange(index) ? m_items[index].get() : nullptr;
}

String ListBox::GetItemText(std::size_t index)
{
    return index < m_items.size() ? m_items[index]->GetText() : String();
}

std::vector<String> ListBox::GetItemTexts() const
{
    std::vector<String> texts;
    texts.reserve(m_items.size());
    for (const std::shared_ptr<ListBoxItem>& item : m_items)
        texts.push_back(item->GetText());
    return texts;
}

ListBox::Index ListBox::FindItem(const String& text) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->GetText().StdString() == text.StdString())
            return static_cast<unsigned>(i);
    return {};
}

void ListBox::SelectItemByText(const String& text, bool scrollIntoView)
{
    const Index found = FindItem(text);
    if (found.valid)
        SetSelection(found.value, scrollIntoView);
    Invalidate();
}

void ListBox::ApplyDimming()
{
    if (!m_dimItemsAfterSelection)
        return;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->SetItemAlpha(i > m_selection.value ? m_disabledItemAlpha : 255u);
}

void ListBox::SetSelection(unsigned index, bool scrollIntoView)
{
    if (!InRange(index))
        return;
    m_selection = index;
    if (scrollIntoView)
        ScrollToItem({});
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->SetSelected(i == index);
    ApplyDimming();
    Invalidate();
}

void ListBox::ClearSelection()
{
    if (m_selection.valid && InRange(m_selection.value))
        m_items[m_selection.value]->SetSelected(false);
    m_selection = {};
    Invalidate();
}

void ListBox::SetItemSelected(unsigned index, bool selected, bool scrollIntoView, bool notify)
{
    if (m_multipleSelection && InRange(index)) {
        m_items[index]->SetSelected(selected);
        m_selection = index;
        m_anchor = index;
        if (scrollIntoView)
            ScrollToItem(index);
        if (notify && !EmitAlive(*this, selectionChanged, m_selection))
            return;
    }
    Invalidate();
}

bool ListBox::IsItemSelected(std::size_t index)
{
    return index < m_items.size() && m_items[index]->IsSelected();
}

void ListBox::GetSelectedIndices(std::vector<unsigned>& indices) const
{
    if (!m_multipleSelection) {
        if (m_selection.valid)
            indices.push_back(m_selection.value);
        return;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->IsSelected())
            indices.push_back(static_cast<unsigned>(i));
}

std::vector<unsigned> ListBox::GetSelectedIndices()
{
    std::vector<unsigned> indices;
    GetSelectedIndices(indices);
    return indices;
}

void ListBox::GetSelectedItems(std::vector<std::shared_ptr<ListBoxItem>>& items) const
{
    std::vector<unsigned> indices;
    GetSelectedIndices(indices);
    for (unsigned index : indices)
        if (InRange(index))
            items.push_back(m_items[index]);
}

Window* ListBox::GetItemWindow(std::size_t index)
{
    return index < m_items.size() ? m_items[index].get() : nullptr;
}

void ListBox::ScrollToItem(Index index)
{
    const Index target = index.valid ? index : m_selection;
    if (m_items.empty() || !target.valid || !InRange(target.value))
        return;
    m_scrollView->ScrollChildIntoView(m_items[target.value].get());
    Invalidate();
}

ListBox::Index ListBox::HitTestItem(Point p) const
{
    const Point inFrame{p.x + GetFramePosition().x, p.y + GetFramePosition().y};
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const ListBoxItem& item = *m_items[i];
        if (item.IsVisible() && item.GetFrameRect().Contains(inFrame))
            return static_cast<unsigned>(i);
    }
    return {};
}

void ListBox::SelectRange(unsigned index)
{
    const unsigned low = std::min(m_anchor, index);
    const unsigned high = std::max(m_anchor, index);
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->SetSelected(i >= low && i <= high);
}

void ListBox::FinishUserSelection()
{
    ScrollToItem({});
    if (!EmitAlive(*this, selectionChanged, Index(m_selection.value)))
        return;
    if (!EmitAlive(*this, AccessibleValueChangedSignal))
        return;
    Invalidate();
}

bool ListBox::OnLeftMouseDown(Point p, int)
{
    if (m_items.empty())
        return false;
    if (IsVisible() && IsEnabled())
        if (Frame* frame = GetFrame())
            frame->SetFocusWindow(this, 1);
    const Index hit = HitTestItem(p);
    if (hit.valid && m_iconOnLeft && p.x - m_scrollView->GetRect().left < m_items[hit.value]->GetIconAreaWidth()) {
        EmitAlive(*this, iconClicked, hit.value);
        return true;
    }
    const bool control = Native::PlatformSupport::IsControlKeyDown();
    const bool shift = Native::PlatformSupport::IsShiftKeyDown();
    if (m_multipleSelection && (control || shift)) {
        if (!hit.valid) {
            Invalidate();
            return true;
        }
        if (control) {
            ListBoxItem& item = *m_items[hit.value];
            item.SetSelected(!item.IsSelected());
            m_anchor = hit.value;
        } else {
            SelectRange(hit.value);
        }
        m_selection = hit;
        FinishUserSelection();
        return true;
    }
    if (!hit.valid || m_selection == hit) {
        Invalidate();
        return true;
    }
    SetSelection(hit.value, true);
    m_anchor = hit.value;
    FinishUserSelection();
    return true;
}

bool ListBox::OnLeftMouseUp(Point, int)
{
    if (Frame* frame = GetFrame())
        if (frame->GetCaptureWindow() == this)
            frame->ReleaseMouseCapture();
    Invalidate();
    return true;
}

bool ListBox::OnLeftMouseDoubleClick(Point p, int modifiers)
{
    const Index hit = HitTestItem(p);
    if ((m_multipleSelection && (modifiers & (ControlModifier | ShiftModifier))) || !hit.valid)
        return OnLeftMouseDown(p, modifiers);
    if (Window* accessory = m_items[hit.value]->GetAccessoryWindow())
        if (accessory->GetFrameRect().Contains({p.x + GetFramePosition().x, p.y + GetFramePosition().y}))
            return false;
    EmitAlive(*this, itemActivated, hit.value);
    return true;
}

bool ListBox::OnMouseWheelSteps(Point p, int delta, int modifiers)
{
    if (!m_itemWheelSignal || (modifiers & ControlModifier) == 0 || (modifiers & ShiftModifier) == 0)
        return false;
    const Index hit = HitTestItem(p);
    if (hit.valid)
        EmitAlive(*this, itemWheel, hit.value, static_cast<float>(delta / 120.0));
    return true;
}

bool ListBox::OnKeyDown(int key, int, bool)
{
    if (m_items.empty())
        return false;
    const long long count = static_cast<long long>(m_items.size());
    const long long page = Height() / SafeCellHeight();
    const long long selection = m_selection.value;
    long long step = 0;
    switch (key) {
    case PageUp:
        step = -page;
        break;
    case PageDown:
        step = page;
        break;
    case End:
        step = m_selection.valid ? count - selection - 1
                                 : (m_scrollView->GetContentSize().height - m_scrollView->GetScrollPosition().y) /
                                       SafeCellHeight();
        break;
    case Home:
        step = m_selection.valid ? -selection : -(m_scrollView->GetScrollPosition().y / SafeCellHeight());
        break;
    case Left:
    case Up:
        step = -1;
        break;
    case Right:
    case Down:
        step = 1;
        break;
    default:
        return false;
    }

    const Index old = m_selection;
    if (!m_selection.valid) {
        SetSelection(0, true);
    } else {
        const unsigned target = static_cast<unsigned>(std::clamp(selection + step, 0LL, count - 1));
        if (m_multipleSelection && Native::PlatformSupport::IsShiftKeyDown()) {
            SelectRange(target);
            m_selection = target;
        } else {
            SetSelection(target, true);
            m_anchor = target;
        }
    }
    ScrollToItem({});
    if (!(m_selection == old)) {
        if (!EmitAlive(*this, selectionChanged, Index(m_selection.value)))
            return true;
        if (!EmitAlive(*this, keyboardStep, static_cast<int>(step)))
            return true;
        if (!EmitAlive(*this, AccessibleValueChangedSignal))
            return true;
    }
    Invalidate();
    return true;
}

void ListBox::ClickItem(unsigned index)
{
    if (!InRange(index))
        return;
    const Rect r = m_items[index]->GetFrameRect();
    const Point at{r.left + r.Width() / 2 - GetFramePosition().x, r.top + r.Height() / 2 - GetFramePosition().y};
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
    OnLeftMouseDown(at, 0);
    if (!alive.expired())
        OnLeftMouseUp(at, 0);
}

void ListBox::EditItemText(Index index)
{
    const Index target = index.valid ? index : m_selection;
    Frame* frame = GetFrame();
    if (m_items.empty() || !target.valid || !InRange(target.value) || !frame)
        return;
    ScrollToItem(target);
    Invalidate();

    // Held through the modal loop, in which anything may change the list or delete the list box.
    const std::shared_ptr<ListBoxItem> item = m_items[target.value];
    const Rect content = GetContentRect();
    const Rect r = item->GetRect();
    const Point centre{GetFramePosition().x + content.left + r.left + r.Width() / 2,
                       GetFramePosition().y + content.top + r.top + r.Height() / 2};
    const String old = item->GetText();
    String edited = old;
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
    const unsigned result = Native::EditTextInPlace(*frame, centre, edited, item->Width(), m_renameReplaced, 0);
    if (alive.expired())
        return;

    const auto found = std::find(m_items.begin(), m_items.end(), item);
    const bool changed = found != m_items.end() && result != Native::TextEntryCancelled &&
                         edited.StdString() != old.StdString();
    if (changed) {
        item->SetText(edited);
        Invalidate();
    }
    if (IsVisible() && IsEnabled())
        frame->SetFocusWindow(this, 1);
    if (changed && !EmitAlive(*this, itemTextEdited, static_cast<unsigned>(found - m_items.begin()), old))
        return;
    Invalidate();
}

void ListBox::SetItemText(unsigned index, const String& text)
{
    ChangeItem(index, [&](ListBoxItem& item) { item.SetText(text); });
}

void ListBox::SetItemIcon(unsigned index, std::shared_ptr<Image> icon)
{
    ChangeItem(index, [&](ListBoxItem& item) { item.SetIcon(std::move(icon)); });
}

void ListBox::SetItemIcon(unsigned index, std::shared_ptr<DIBits> bitmap)
{
    SetItemIcon(index, bitmap ? std::make_shared<Image>(std::move(bitmap)) : std::shared_ptr<Image>());
}

void ListBox::SetItemToolTip(unsigned index, const String& toolTip)
{
    if (InRange(index))
        m_items[index]->SetValue<String>(String("ToolTip"), toolTip);
}

void ListBox::SetItemFont(unsigned index, DefaultFont font)
{
    ChangeItem(index, [&](ListBoxItem& item) { item.SetFont(font); });
}

void ListBox::SetItemSelectedFlag(unsigned index, bool selected)
{
    ChangeItem(index, [&](ListBoxItem& item) { item.SetSelected(selected); });
}

void ListBox::SetItemHovered(unsigned index, bool hovered)
{
    ChangeItem(index, [&](ListBoxItem& item) { item.SetHovered(hovered); });
}

void ListBox::SetItemLeftMargin(unsigned index, int margin)
{
    ChangeItem(index, [&](ListBoxItem& item) { item.SetLeftMargin(margin); });
}

void ListBox::SetAllItemsLeftMargin(int margin)
{
    ForEachItem([margin](ListBoxItem& item) { item.SetLeftMargin(margin); });
    Invalidate();
}

void ListBox::SetItemColorValue(unsigned index, const Colour& colour)
{
    ChangeItem(index, [&](ListBoxItem& item) { item.SetColorValue(colour); });
}

void ListBox::SetItemNumber(unsigned index, const checked_value<int>& number)
{
    ChangeItem(index, [&](ListBoxItem& item) { item.SetNumber(number); });
}

void ListBox::SetItemShown(unsigned index, bool shown)
{
    if (!InRange(index))
        return;
    ListBoxItem& item = *m_items[index];
    item.SetGeometry(item.GetRect().left, item.GetRect().top, item.Width(), shown ? m_cellHeight : 0);
    m_scrollView->SetWindowIncluded(&item, shown);
}

void ListBox::SetColors(const Colour& text, const Colour& selectedText, const Colour& hoverBackground,
                        const Colour& selectedBackground, const Colour& background, const Colour& hoverText)
{
    m_colours = {text, selectedText, hoverBackground, hoverText, selectedBackground, background};
    ForEachItem([&](ListBoxItem& item) {
        item.SetColors(text, selectedText, hoverBackground, selectedBackground, background, {});
    });
}

void ListBox::SetBorderColor(const Colour& colour)
{
    m_borderColour = colour;
    Invalidate();
}

void ListBox::SetCellHeight(int height)
{
    m_cellHeight = height;
    ForEachItem([height](ListBoxItem& item) {
        item.SetGeometry(item.GetRect().left, item.GetRect().top, item.Width(), height);
    });
    m_scrollView->UpdateLayout();
}

void ListBox::SetCellMargin(int margin)
{
    m_cellMargin = margin;
    ForEachItem([margin](ListBoxItem& item) { item.SetCellMargin(margin); });
}

void ListBox::SetFont(DefaultFont font)
{
    SetValue<DefaultFont>(String("Font"), font);
}

void ListBox::SetDimItemsAfterSelection(bool dim)
{
    if (dim == m_dimItemsAfterSelection)
        return;
    m_dimItemsAfterSelection = dim;
    Invalidate();
}

void ListBox::EnableItemWheelSignal()
{
    m_itemWheelSignal = true;
    m_scrollView->SetIgnoreControlShiftWheel(true);
}

void ListBox::SetVerticalScrollBarPolicy(int policy)
{
    const int clamped = std::clamp(policy, 0, 2);
    if (clamped == m_verticalPolicy)
        return;
    m_verticalPolicy = clamped;
    m_scrollView->SetVerticalScrollBarPolicy(static_cast<ScrollView::ScrollBarPolicy>(clamped));
    m_scrollView->UpdateLayout();
    Invalidate();
}

int ListBox::GetVerticalScrollBarPolicy() const
{
    return m_verticalPolicy;
}

bool ListBox::IsVerticalScrollBarShown() const
{
    const ScrollBar* bar = m_scrollView->GetVerticalScrollBar();
    return bar && bar->IsVisible();
}

} // namespace UI
