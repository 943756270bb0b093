/*
 * Draws the open list of a combo box and turns pointer, key and accessibility input on it into
 * choices. Items, swatch colours, margin and row height are read from the combo box at each use,
 * so nothing here needs syncing when they change. Input moves highlightedItem, emits ItemChosen,
 * or both; closing runs through CloseSequence, which clears IsShown and posts a close to the host
 * window. m_closePending then stays set until the native window is destroyed or a list opened
 * again cancels the close. The combo box pointer is used without a null check, so it must be valid
 * from construction on.
 */
#include "canvas/controls/ComboBoxPopup.h"

#include "canvas/controls/ComboBox.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/ScrollBar.h"
#include "canvas/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {
const char* const kMaxStringWidth = "Max String Width";
const char* const kPopupSelectOnHover = "Select On Hover";
} // namespace

ComboBoxPopup::ComboBoxPopup(Native::HostWindow* host, ComboBox* box)
    : Window(host ? host->GetFrame() : nullptr, nullptr, XqCore::Private::String("%1 Popup").Arg(box->GetName())),
      hostWindow(host), comboBox(box)
{
    SetTrackMouseMoves(true);
    // Starts without a value, which makes Draw show item texts in full; a set value is the width
    // they are elided to.
    AddProperty(kMaxStringWidth, "Checked UInt", checked_value<unsigned>());
    GetPropertyChangedSignal(kMaxStringWidth).Connect(*this, [this] { Invalidate(); });
    // Arrow-key moves reach accessibility through this link. SetHighlightedItem on its own does
    // not emit the signal.
    KeyboardHighlightChanged.Connect(AccessibleValueChangedSignal);
    // The flag lasts until the native window has gone, so a later click opens the list again.
    if (hostWindow) {
        m_hostDestroyed =
            hostWindow->DestroyedSignal.Connect(*this, [this](Native::HostWindow*) { m_closePending = false; });
        // A close posted before the list was opened again (from the keyboard, which does not wait
        // for it) must not take the window from under the open list.
        hostWindow->CloseRequestedSignal.Connect(*this, [this] {
            if (m_closePending && IsShown.GetValue()) {
                m_closePending = false;
                hostWindow->CancelClose();
            }
        });
    }
}

// The handler writes to m_closePending, so it is cut before the members go.
ComboBoxPopup::~ComboBoxPopup() { m_hostDestroyed.Disconnect(); }

unsigned ComboBoxPopup::ItemCount() const { return static_cast<unsigned>(comboBox->items.size()); }

Font* ComboBoxPopup::GetItemFont() const
{
    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (!canvas)
        return nullptr;
    // An unset fontId is passed on as unset, not as font 0.
    return canvas->GetFont(fontId.valid ? checked_value<int>(static_cast<int>(fontId.value)) : checked_value<int>());
}

int ComboBoxPopup::ScrollBarWidth() const
{
    ScrollView* view = comboBox->popupScrollView;
    ScrollBar* bar = view ? view->GetVerticalScrollBar() : nullptr;
    return bar && bar->IsVisible() ? bar->Width() : 0;
}

// Clamped before the cast, because a negative height would turn into a huge unsigned value.
unsigned ComboBoxPopup::GetItemHeight() { return static_cast<unsigned>(std::max(0, comboBox->Height())); }

Size ComboBoxPopup::GetPreferredSize()
{
    const unsigned n = ItemCount();
    if (n == 0)
        return {-1, -1};
    Frame* frame = GetFrame();
    const float scale = frame ? frame->GetScaleFactor() : 1.0f;
    Font* font = GetItemFont();
    int widest = 0;
    if (font)
        for (const auto& text : comboBox->items)
            widest = std::max(widest, static_cast<int>(font->GetStringWidth(text, scale)));
    const int sbw = ScrollBarWidth();
    // A visible bar adds its width and a third margin: with text 80 wide, margin 4 and a bar of 12
    // the result is 80 + 12 + 12 = 104, without the bar 80 + 8 = 88.
    int w = sbw > 0 ? widest + sbw + 3 * comboBox->textMargin : widest + 2 * comboBox->textMargin;
    const int h = static_cast<int>(GetItemHeight());
    // Room for the colour swatch, whose column is as wide as the row is high.
    if (!comboBox->itemColors.empty())
        w += h;
    return {std::max(w, comboBox->Width()), h * static_cast<int>(n)};
}

Point ComboBoxPopup::GetPopupOffset() { return {0, comboBox->Height() + 1}; }

void ComboBoxPopup::SetHighlightedItem(const checked_value<unsigned>& item)
{
    highlightedItem = item;
    Invalidate();
}

// Rect takes left, right, top, bottom. With width 101, row height 20 and no visible bar, item 2
// gives {1, 99, 41, 60}.
Rect ComboBoxPopup::GetItemRect(unsigned index)
{
    const int h = static_cast<int>(GetItemHeight());
    const int w = Width() - 1;
    ScrollView* view = comboBox->popupScrollView;
    ScrollBar* bar = view ? view->GetVerticalScrollBar() : nullptr;
    const int d = bar && bar->IsVisible() ? bar->GetRect().right - bar->GetRect().left : 0;
    const int top = static_cast<int>(index) * h;
    return {1, w - 1 - d, top + 1, top + h};
}

// Tests the vertical position alone. With three rows of 20, y = 45 gives item 2, while y = 60
// divides to 3 and gives none. The height check also keeps the division from dividing by zero.
ComboBoxPopup::checked_value<unsigned> ComboBoxPopup::GetItemAtPoint(const Point& p)
{
    const int h = static_cast<int>(GetItemHeight());
    if (h <= 0 || p.y <= 0)
        return {};
    const int k = p.y / h;
    if (k < 0 || static_cast<unsigned>(k) >= ItemCount())
        return {};
    return checked_value<unsigned>(static_cast<unsigned>(k));
}

void ComboBoxPopup::Draw(DrawContext& dc)
{
    const int W = Width() - 1;
    const int H = Height() - 1;
    const std::uint8_t a = GetEffectiveAlpha();
    const float s = dc.GetScaleFactor();
    const int h = static_cast<int>(GetItemHeight());
    const int sbw = ScrollBarWidth();
    dc.FillRect({0, W, 0, H}, DrawContext::DrawMode::Outline, borderColour, a);
    dc.FillRect({1, W - 1, 1, H - 1}, DrawContext::DrawMode::Fill, backgroundColour, a);
    // Painted before the texts so that they lie on top of it.
    if (highlightedItem.valid) {
        const int top = static_cast<int>(highlightedItem.value) * h;
        // The sum is capped before it is narrowed to 8 bits: an alpha of 200 would otherwise
        // become 300 and wrap to 44.
        dc.FillRect({highlightInsetX, W - sbw - highlightInsetX, top + highlightInsetY, top + h - 1 - highlightInsetY},
                    DrawContext::DrawMode::Fill, highlightColour, static_cast<std::uint8_t>(std::min(a + 100, 255)));
    }
    const unsigned n = ItemCount();
    Font* font = GetItemFont();
    if (n == 0 || !font)
        return;
    const checked_value<unsigned> maxWidth = GetValue<checked_value<unsigned>>(kMaxStringWidth).ValueOr({});
    for (unsigned i = 0; i < n; ++i) {
        const int top = static_cast<int>(i) * h;
        const String& full = comboBox->items[i];
        int x = comboBox->textMargin;
        if (centreText)
            x = (Width() - sbw) / 2 - static_cast<int>(font->GetStringWidth(full, s)) / 2;
        if (!comboBox->itemColors.empty()) {
            x += h;
            // The colour list may be shorter than the items; such a row gets the swatch outline
            // without a fill.
            if (i < comboBox->itemColors.size())
                dc.FillRect({3, h - 4, top + 3, top + h - 4}, DrawContext::DrawMode::Fill, comboBox->itemColors[i], a);
            dc.FillRect({2, h - 3, top + 2, top + h - 3}, DrawContext::DrawMode::Outline, 0xFF000000u, a);
        }
        const int y = top + (h - font->GetHeight()) / 2;
        const String text = maxWidth.valid ? Font::ElideText(font, full, static_cast<int>(maxWidth.value), s,
                                                             EllipsisMode::End)
                                           : full;
        dc.DrawText(*font, {x, y}, text, 0xFFFFFFFFu, a);
    }
}

bool ComboBoxPopup::OnLeftMouseDown(Point p, int)
{
    ChooseItemAtPoint(p);
    return true;
}

bool ComboBoxPopup::OnMouseMove(Point p, int)
{
    // Without a recorded opening point there is nothing to measure the movement from, so the
    // highlight stays.
    if (!comboBox->pressPoint.valid)
        return true;
    if (!comboBox->pointerMoved) {
        if (Frame* frame = comboBox->GetFrame()) {
            // The list lies in another host window than the combo box, so the distance is taken in
            // the combo box's frame. With pressPoint (10, 5) and the box at (100, 50), a cursor at
            // (112, 57) is about 2.8 away and still ignored; (113, 55) is 3 away and counts.
            const Point cursor = Native::PlatformSupport::GetMousePositionInFrame(*frame);
            const Point origin = comboBox->GetFramePosition();
            const double dx = static_cast<double>(cursor.x) - (comboBox->pressPoint.value.x + origin.x);
            const double dy = static_cast<double>(cursor.y) - (comboBox->pressPoint.value.y + origin.y);
            if (static_cast<float>(std::sqrt(dx * dx + dy * dy)) >= 3.0f)
                comboBox->pointerMoved = true;
        }
        if (!comboBox->pointerMoved)
            return true;
    }
    const checked_value<unsigned> k = GetItemAtPoint(p);
    // Staying on the same row stops here, so Select On Hover emits once on entering a row and not
    // on each move.
    if (!k.valid || (highlightedItem.valid && highlightedItem.value == k.value))
        return true;
    highlightedItem = k;
    Invalidate();
    if (comboBox->GetValue<bool>(kPopupSelectOnHover).ValueOr(false))
        ItemChosen.Emit(k.value);
    return true;
}

bool ComboBoxPopup::OnKeyDown(int key, int, bool)
{
    switch (key) {
    case 13:
    case 4096:
        if (highlightedItem.valid)
            ItemChosen.Emit(highlightedItem.value);
        CloseSequence();
        return true;
    case 27:
        CloseSequence();
        return true;
    case 37:
    case 38:
    case 39:
    case 40: {
        const unsigned n = ItemCount();
        if (n == 0)
            return true;
        const bool forward = key == 39 || key == 40;
        // Wraps at both ends. With five items, back from 0 is (0 + 5 - 1) % 5 = 4; adding n first
        // keeps the unsigned value from going below zero. Without a highlight, either direction
        // starts at item 0.
        const unsigned t = !highlightedItem.valid ? 0u
                           : forward             ? (highlightedItem.value + 1) % n
                                                 : (highlightedItem.value + n - 1) % n;
        // With a single item the step lands on itself, and no change is reported.
        if (highlightedItem.valid && t == highlightedItem.value)
            return true;
        SetHighlightedItem(checked_value<unsigned>(t));
        OnKeyboardHighlight(t);
        KeyboardHighlightChanged.Emit();
        return true;
    }
    default:
        return false;
    }
}

XqCore::Private::String ComboBoxPopup::GetItemText(std::size_t index)
{
    return index < comboBox->items.size() ? comboBox->items[index] : XqCore::Private::String();
}

// Moves the highlight without choosing; an index past the end is ignored. CommitSelection makes
// the choice.
void ComboBoxPopup::SelectItem(std::size_t index)
{
    if (index < ItemCount())
        SetHighlightedItem(checked_value<unsigned>(static_cast<unsigned>(index)));
}

void ComboBoxPopup::CommitSelection()
{
    if (highlightedItem.valid)
        ChooseItem(highlightedItem.value);
    // Handlers of the choice run synchronously and may have closed the list already; closing again
    // would repeat the hooks and the focus step.
    if (IsShown.GetValue())
        CloseSequence();
}

void ComboBoxPopup::ChooseItemAtPoint(Point p)
{
    const checked_value<unsigned> k = GetItemAtPoint(p);
    if (k.valid)
        ItemChosen.Emit(k.value);
    if (IsShown.GetValue())
        CloseSequence();
}

void ComboBoxPopup::Dismiss()
{
    if (!IsShown.GetValue())
        return;
    if (comboBox->GetValue<bool>(kPopupSelectOnHover).ValueOr(false) && comboBox->pendingChoice.valid) {
        const unsigned restore = comboBox->pendingChoice.value;
        // Cleared before the choice is made, so handlers that run inside ChooseItem no longer find
        // it pending.
        comboBox->pendingChoice = {};
        comboBox->ChooseItem(restore);
    }
    // Focus goes back to the combo box unless it has no frame or is in the middle of notifying.
    CloseSequence(comboBox->GetFrame() && !comboBox->notifying);
}

// Both hooks run while IsShown is still true. It must be false by the time the posted close is
// handled, because the CloseRequestedSignal handler takes a shown list as one opened again and
// cancels the close.
void ComboBoxPopup::CloseSequence(bool focusStep)
{
    comboBox->OnPopupClosed();
    OnPopupClosing();
    IsShown.SetValue(false);
    PostHostClose();
    if (focusStep && comboBox->focusOnClick)
        if (Frame* frame = comboBox->GetFrame()) {
            frame->SetFocusWindow(comboBox, 1);
            frame->FocusHostWindow();
        }
}

void ComboBoxPopup::PostHostClose()
{
    // The close runs later from the host's own message handling, not inside this event.
    if (!hostWindow || !hostWindow->GetHandle() || m_closePending)
        return;
    // Set before posting so that a second call posts nothing, and taken back if posting fails;
    // otherwise no later close could be posted.
    m_closePending = true;
    if (!Native::PlatformSupport::PostWindowMessage(hostWindow->GetHandle(), Native::CloseHostWindowMessage, 0, 0))
        m_closePending = false;
}

} // namespace UI
