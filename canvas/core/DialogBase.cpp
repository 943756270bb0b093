/*
 * Builds a dialog from five child windows and runs it through its closed, opening and open states.
 * Open and Close do all their work within the call: they change the state, tell the frame, then
 * run the hooks and signals in a fixed order that derived dialogs rely on. Layout and colours are
 * applied by OnResized and OnPaletteChanged, which do nothing until the border box exists.
 */
#include "canvas/core/DialogBase.h"

#include "canvas/core/Canvas.h"

namespace UI::Dialog {

namespace {

constexpr int NoSave = 4;
constexpr unsigned EscapeKey = 27;

} // namespace

Base::Base(Frame* frame, const String& nameSuffix, const String& caption)
    : Window(frame, nullptr, String("Dialog %1").Arg(nameSuffix)), m_caption(caption)
{
    const StandardControlCreators* creators = nullptr;
    // Declared outside the branch because creators may point to it until the last part is made.
    StandardControlCreators fallback;
    if (frame && frame->GetCanvas())
        creators = &frame->GetCanvas()->GetControlCreators();
    else
        creators = &fallback;
    m_borderBox = creators->CreateBox(frame, this, String("Border Box"), 1);
    m_topBox = creators->CreateBox(frame, this, String("Top Box"), 0);
    m_interiorBox = creators->CreateBox(frame, this, String("Interior Box"), 0);
    m_captionText = creators->CreateText(frame, this, String("Caption Text"), caption);
    m_captionLine = creators->CreateLine(frame, this, String("Caption Line"));
    for (Window* part : {m_borderBox, m_topBox, m_interiorBox})
        part->SetDynamicLayout(NoSave);
    // Virtual calls made while constructing reach this class's versions, so a derived dialog's
    // overrides do not run here.
    OnPaletteChanged();
    Hide();
    SetGeometry(50, 50, 300, 100);
}

Base::~Base()
{
    // A dialog destroyed while current must not stay the frame's dialog.
    if (Frame* frame = GetFrame(); frame && frame->GetCurrentDialog() == this)
        frame->DialogClosed(this);
}

void Base::Draw(DrawContext& dc)
{
    Window::Draw(dc);
}

void Base::Open()
{
    // A second call while opening or open does nothing, so a hook that calls Open again cannot
    // restart the sequence.
    if (m_state != StateClosed)
        return;
    m_state = StateOpening;
    Show();
    MoveBehindSibling(nullptr);
    Frame* frame = GetFrame();
    if (frame) {
        frame->SetFocusWindow(nullptr, 1);
        frame->SetCurrentDialog(this);
    }
    OnWillOpen();
    // Collected after OnWillOpen, so that hook can still create or change the windows that take
    // focus. The tab order is in place before FinishOpen asks for the first one.
    std::vector<Window*> focusWindows;
    GetFocusWindows(focusWindows);
    if (frame)
        frame->SetTabOrder(focusWindows);
    OnOpenTransition(AnimationTag(1), CloseDuration, AnimationTag());
    FinishOpen();
    OnOpened();
    m_opened.Emit();
}

void Base::FinishOpen()
{
    m_state = StateOpen;
    if (!KeepsFocus())
        if (Frame* frame = GetFrame())
            frame->FocusFirst();
    OnResized();
}

void Base::Close(bool animated)
{
    if (m_state == StateClosed)
        return;
    if (animated)
        OnCloseTransition(AnimationTag(1), CloseDuration, AnimationTag());
    FinishClose();
}

void Base::FinishClose()
{
    // Set first, so a Close called from OnClosed or a slot returns at once. Slots must not delete
    // the dialog, as its members are used after the signal.
    m_state = StateClosed;
    Hide();
    OnClosed();
    m_closed.Emit();
    if (Frame* frame = GetFrame())
        frame->DialogClosed(this);
    OnResized();
    OnCloseFinished(AnimationTag(1), CloseDuration, AnimationTag());
}

void Base::SetInteriorAlpha(unsigned alpha)
{
    if (m_interiorBox)
        m_interiorBox->SetAlpha(alpha);
}

bool Base::OnDialogKeyDown(unsigned key, unsigned, bool)
{
    // A focused window that wants the key keeps it, even Escape, which then does not cancel the
    // dialog.
    if (Frame* frame = GetFrame())
        if (Window* focus = frame->GetFocusWindow(); focus && focus->WantsDialogKey(static_cast<int>(key)))
            return false;
    if (key == EscapeKey) {
        Cancel();
        return true;
    }
    return false;
}

void Base::OnResized()
{
    if (!m_borderBox)
        return; // during construction of the parts
    const int w = Width();
    const int h = Height();
    m_borderBox->SetGeometry(0, 0, w, h);
    m_topBox->SetGeometry(0, 0, 0, 0);
    // Leaves a one-pixel border: a 300 x 100 dialog gets a 298 x 98 interior.
    m_interiorBox->SetGeometry(1, 1, w - 2, h - 2);
    m_captionText->SetGeometry(13, 18, m_captionText->Width(), m_captionText->Height());
    const Rect& text = m_captionText->GetRect();
    // The line starts right below the text with equal margins: with left 13 and width 300 it is
    // 274 wide.
    m_captionLine->SetGeometry(text.left, text.bottom + 1, w - 2 * text.left, 1);
    if (m_captionText->IsVisible())
        m_captionText->MoveBehindSibling(nullptr);
    if (m_captionLine->IsVisible())
        m_captionLine->MoveBehindSibling(nullptr);
}

void Base::OnPaletteChanged()
{
    if (!m_borderBox)
        return;
    const std::uint32_t background = PaletteColorOr("DialogBackgroundColor", DefaultBackgroundColor);
    const std::uint32_t foreground = PaletteColorOr("DialogForegroundColor", DefaultForegroundColor);
    for (Window* box : {m_borderBox, m_topBox}) {
        box->SetColor(foreground);
        // The top byte of the colour is its alpha: the default foreground 0xFF919191 gives 255.
        box->SetAlpha(foreground >> 24);
    }
    m_interiorBox->SetColor(background);
    m_interiorBox->SetAlpha(background >> 24);
    m_captionText->SetColor(foreground);
    m_captionLine->SetColor(foreground);
}

} // namespace UI::Dialog
