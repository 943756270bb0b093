/*
 * Shows a text in a child label and lets the user change it through the platform's modal entry.
 * Clicks and keys lead to BeginEdit, which edits a copy of m_text and stores it unless the entry
 * is cancelled. m_text is the master copy, and UpdateTextWindow pushes it into the label. SetText
 * announces changes with textChanged, while user entries pass through StoreEditedText and emit
 * editCommitted instead. Change handlers copy most look properties into members.
 */
#include "canvas/widgets/Edit.h"
#include "PluginCore/CanvasConstants.h"

#include "canvas/core/Cursor.h"
#include "canvas/core/Frame.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/widgets/Borders.h"
#include "canvas/widgets/Text.h"

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

constexpr int kF2 = 113;
constexpr std::uint8_t kDisabledAlpha = 120;

// A colour property that holds something else reads as unset.
checked_value<unsigned int> ReadColor(const Window& window, const char* name)
{
    return window.GetValue<unsigned int>(String(name));
}

} // namespace

Edit::Edit(Frame* frame, Window* parent, const String& name, const String& text, bool,
           checked_value<unsigned int> font)
    : Window(frame, parent, name), m_text(text)
{
    m_textWindow = new Text(frame, this, String("Edit Text"), text, font);
    m_textWindow->DisableSizeSaving();
    SetCursor(Cursor(Cursor::IBeam), false);

    const Trackable& self = *this;
    // The properties are added before their handlers are connected, so the defaults do not run
    // them. The members keep their own initial values until a property changes, which leaves the
    // colours unset.
    AddProperty("Draw Border", "Bool", true);
    GetPropertyChangedSignal("Draw Border").Connect(self, [this] {
        m_drawBorder = GetValue<bool>(String("Draw Border")).ValueOr(false);
        InvalidateIfShown();
    });
    AddProperty("Text Color", "Color", 0u);
    GetPropertyChangedSignal("Text Color").Connect(self, [this] {
        m_textColor = ReadColor(*this, "Text Color");
        m_textWindow->SetColor(m_textColor.value);
    });
    AddProperty("Background Color", "Color", 0u);
    GetPropertyChangedSignal("Background Color").Connect(self, [this] {
        const checked_value<unsigned int> colour = ReadColor(*this, "Background Color");
        // A value that is not a colour leaves the previous background in place.
        if (!colour.valid)
            return;
        m_backgroundColor = colour;
        OnBackgroundColorChanged();
        Invalidate();
    });
    AddProperty("Border Color", "Color", 0u);
    GetPropertyChangedSignal("Border Color").Connect(self, [this] {
        m_borderColor = ReadColor(*this, "Border Color");
        OnBorderColorChanged();
    });
    // Named values, so that layouts and style sheets write the style by its name.
    AddProperty("Border Type", PluginCore::kBorderStyleTypeName, Borders::Outline);
    GetPropertyChangedSignal("Border Type").Connect(self, [this] { OnBorderTypeChanged(); });
    AddProperty("Draw Fill", "Bool", false);
    GetPropertyChangedSignal("Draw Fill").Connect(self, [this] {
        m_drawFill = GetValue<bool>(String("Draw Fill")).ValueOr(false);
        InvalidateIfShown();
    });

    SetGeometry(GetRect().left, GetRect().top, 100, 20);
}

Edit::~Edit() = default;

void Edit::Draw(DrawContext& dc)
{
    Window::Draw(dc);
}

void Edit::InvalidateIfShown()
{
    if (IsShownInTree())
        Invalidate();
}

void Edit::OnEnabledChanged(bool enabled)
{
    // Applied to the subtree so that the label dims with the field.
    SetSubtreeAlpha(enabled ? 255 : kDisabledAlpha);
}

void Edit::UpdateTextWindow()
{
    m_textWindow->SetText(m_text);
}

void Edit::OnResized()
{
    if (!m_textWindow)
        return;
    // Centres the label vertically: a field 20 high with a label 14 high puts it at y = 3.
    m_textWindow->SetPosition(m_inset, Height() / 2 - m_textWindow->Height() / 2);
    UpdateTextWindow();
}

void Edit::OnColorChanged()
{
    m_textWindow->SetColor(GetColor());
}

void Edit::OnAlphaChanged()
{
    m_textWindow->SetAlpha(GetOwnAlpha());
}

void Edit::SetText(const String& text)
{
    if (text.StdString() == m_text.StdString())
        return;
    m_text = text;
    UpdateTextWindow();
    // New text can change the label's height, so it is centred again.
    OnResized();
    textChanged.Emit();
}

void Edit::SetTextFromUser(const String& text)
{
    StoreEditedText(text);
    editCommitted.Emit();
}

void Edit::StoreEditedText(const String& text)
{
    m_text = text;
    UpdateTextWindow();
    OnResized();
}

void Edit::BeginEdit()
{
    Frame* frame = GetFrame();
    if (m_editing || !frame)
        return;
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
    editStarted.Emit();
    // A handler of editStarted may delete this field or open the entry itself; either way there is
    // nothing left to do here.
    if (alive.expired() || m_editing)
        return;
    // Copied after the signal, so a handler can still set the text the entry opens with.
    String edited = m_text;
    m_editing = true;
    Invalidate();
    const Point anchor{GetFramePosition().x + Width() / 2, GetFramePosition().y + Height() / 2};
    const unsigned result = Native::EditTextInPlace(*frame, anchor, edited, Width(), {}, 0);
    // The modal loop runs everything else, including whatever may delete this field.
    if (alive.expired())
        return;
    m_editing = false;
    Invalidate();
    // Any other result counts as accepted, even with unchanged text. It replaces whatever SetText
    // stored while the entry was open.
    if (result == Native::TextEntryCancelled)
        return;
    StoreEditedText(edited);
    editCommitted.Emit();
}

bool Edit::OnLeftMouseDown(Point, int)
{
    // Windows keep running during the modal loop, so a click can arrive while editing; it is
    // consumed without opening a second entry.
    if (m_editing)
        return true;
    if (IsVisible() && IsEnabled())
        if (Frame* frame = GetFrame())
            frame->SetFocusWindow(this, 1);
    // The field may have been deleted when this returns, so nothing after it may touch a member.
    BeginEdit();
    return true;
}

bool Edit::OnKeyDown(int key, int, bool)
{
    if (key != kF2 && key != Native::kKeypadEnterKey)
        return false;
    BeginEdit();
    return true;
}

} // namespace UI
