#include "canvas/native/MessageBoxDialog.h"

#include "canvas/core/Font.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/MessageBox.h"

#include <algorithm>
#include <string>

namespace UI::Native {

using XqCore::Private::String;

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kMinimumWidth = 200;
constexpr int kEnterKey = 13;
constexpr int kKeypadEnter = 4096;
constexpr int kSpace = 32;

constexpr std::uint32_t kBackground = 0x505050;
constexpr std::uint32_t kForeground = 0x919191;
constexpr std::uint32_t kText = 0xFFFFFF;
constexpr std::uint32_t kButtonFace = 0x646464;
constexpr std::uint32_t kButtonPressed = 0x3C3C3C;

struct ButtonChoice {
    const char* label;
    int result;
};

std::vector<ButtonChoice> ButtonsOf(std::uint32_t style)
{
    using namespace MessageBoxResult;
    switch (style & 0xFu) {
    case MessageBoxStyle::OkCancel: return {{"OK", Ok}, {"Cancel", Cancel}};
    case MessageBoxStyle::YesNoCancel: return {{"Yes", Yes}, {"No", No}, {"Cancel", Cancel}};
    case MessageBoxStyle::YesNo: return {{"Yes", Yes}, {"No", No}};
    case MessageBoxStyle::RetryCancel: return {{"Retry", Retry}, {"Cancel", Cancel}};
    default: return {{"OK", Ok}};
    }
}

std::vector<String> SplitLines(const String& text)
{
    std::vector<String> lines;
    std::string rest = text.StdString();
    for (;;) {
        const std::size_t end = rest.find('\n');
        std::string line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.emplace_back(line);
        if (end == std::string::npos)
            break;
        rest.erase(0, end + 1);
    }
    return lines;
}

int TextWidth(Font* font, const String& text)
{
    return font && !text.IsEmpty() ? static_cast<int>(font->GetStringWidth(text, 1.0f)) : 0;
}

void DrawBorder(DrawContext& dc, const Rect& r, int thickness, std::uint32_t colour)
{
    using Mode = DrawContext::DrawMode;
    dc.FillRect({r.left, r.right, r.top, r.top + thickness - 1}, Mode::Fill, colour, 255);
    dc.FillRect({r.left, r.right, r.bottom - thickness + 1, r.bottom}, Mode::Fill, colour, 255);
    dc.FillRect({r.left, r.left + thickness - 1, r.top, r.bottom}, Mode::Fill, colour, 255);
    dc.FillRect({r.right - thickness + 1, r.right, r.top, r.bottom}, Mode::Fill, colour, 255);
}

} // namespace

MessageBoxButton::MessageBoxButton(Frame* frame, MessageBoxDialog* dialog, const String& label, int result)
    : Window(frame, dialog, String("Button %1").Arg(label)), m_dialog(dialog), m_label(label), m_result(result)
{
}

void MessageBoxButton::Draw(DrawContext& dc)
{
    const Rect all = GetLocalRect();
    dc.FillRect(all, DrawContext::DrawMode::Fill, m_pressed ? kButtonPressed : kButtonFace, 255);
    DrawBorder(dc, all, HasFocus() ? 2 : 1, HasFocus() ? kText : kForeground);
}

bool MessageBoxButton::OnLeftMouseDown(Point, int)
{
    m_pressed = true;
    if (Frame* frame = GetFrame())
        frame->SetMouseCapture(this);
    Invalidate();
    return true;
}

bool MessageBoxButton::OnLeftMouseUp(Point p, int)
{
    if (!m_pressed)
        return true;
    m_pressed = false;
    if (Frame* frame = GetFrame(); frame && frame->GetCaptureWindow() == this)
        frame->ReleaseMouseCapture();
    Invalidate();
    // A release outside the button takes the press back.
    if (p.x >= 0 && p.y >= 0 && p.x < Width() && p.y < Height() && m_dialog)
        m_dialog->Choose(m_result);
    return true;
}

bool MessageBoxButton::OnKeyDown(int key, int, bool)
{
    if (key != kSpace || !m_dialog)
        return false;
    m_dialog->Choose(m_result);
    return true;
}

MessageBoxDialog::MessageBoxDialog(Frame* frame, const String& caption, const String& text, std::uint32_t style,
                                   std::shared_ptr<Font> font)
    : Base(frame, String("MessageBox"), caption), m_font(std::move(font)), m_lines(SplitLines(text)),
      m_icon(style & 0xF0u)
{
    // The caption is drawn here, whatever the control library makes of the base's parts.
    GetCaptionText()->Hide();
    GetCaptionLine()->Hide();
    for (const ButtonChoice& choice : ButtonsOf(style))
        m_buttons.push_back(new MessageBoxButton(frame, this, String(choice.label), choice.result));
    const std::size_t wanted = (style & MessageBoxStyle::DefaultButton3) ? 2
                               : (style & MessageBoxStyle::DefaultButton2) ? 1
                                                                           : 0;
    m_default = m_buttons[wanted < m_buttons.size() ? wanted : 0];

    Font* f = m_font.get();
    const int lineHeight = f ? f->GetLineHeight() : 14;
    int textWidth = 0;
    for (const String& line : m_lines)
        textWidth = std::max(textWidth, TextWidth(f, line));
    const int textLeft = kMargin + (m_icon ? kIconSize + kMargin : 0);
    const int contentTop = 10 + lineHeight + 4 + kMargin;
    const int contentHeight = std::max(static_cast<int>(m_lines.size()) * lineHeight, m_icon ? kIconSize : 0);
    const int buttonsWidth = static_cast<int>(m_buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const int width = std::max({kMinimumWidth, textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin,
                                TextWidth(f, caption) + 26});
    const int height = contentTop + contentHeight + 16 + kButtonHeight + kMargin;
    m_preferred = {width, height};
    SetGeometry(0, 0, width, height);
}

void MessageBoxDialog::OnResized()
{
    Base::OnResized();
    const int top = Height() - kMargin - kButtonHeight;
    int left = Width() - kMargin - static_cast<int>(m_buttons.size()) * (kButtonWidth + kButtonGap) + kButtonGap;
    for (MessageBoxButton* button : m_buttons) {
        button->SetGeometry(left, top, kButtonWidth, kButtonHeight);
        left += kButtonWidth + kButtonGap;
    }
}

void MessageBoxDialog::DrawIcon(DrawContext& dc, Point at)
{
    const char* mark = m_icon == MessageBoxStyle::IconHand          ? "X"
                       : m_icon == MessageBoxStyle::IconExclamation ? "!"
                       : m_icon == MessageBoxStyle::IconQuestion    ? "?"
                                                                    : "i";
    const std::uint32_t colour = m_icon == MessageBoxStyle::IconHand          ? 0xC83232
                                 : m_icon == MessageBoxStyle::IconExclamation ? 0xD7A01E
                                                                              : 0x3273C8;
    const Rect box{at.x, at.x + kIconSize - 1, at.y, at.y + kIconSize - 1};
    dc.FillRoundRect(box, kIconSize / 2, DrawContext::DrawMode::Fill, colour, 255);
    if (m_font)
        dc.DrawText(*m_font, box, Point{}, String(mark), kText, 255, 1, 1);
}

void MessageBoxDialog::Draw(DrawContext& dc)
{
    const Rect all = GetLocalRect();
    dc.FillRect(all, DrawContext::DrawMode::Fill, kBackground, 255);
    DrawBorder(dc, all, 1, kForeground);
    const int lineHeight = m_font ? m_font->GetLineHeight() : 14;
    const int contentTop = 10 + lineHeight + 4 + kMargin;
    if (m_font) {
        dc.DrawText(*m_font, Point{13, 10}, GetCaption(), kForeground, 255);
        dc.FillRect({13, Width() - 14, 10 + lineHeight + 2, 10 + lineHeight + 2}, DrawContext::DrawMode::Fill,
                    kForeground, 255);
        const int textLeft = kMargin + (m_icon ? kIconSize + kMargin : 0);
        int y = contentTop;
        for (const String& line : m_lines) {
            dc.DrawText(*m_font, Point{textLeft, y}, line, kText, 255);
            y += lineHeight;
        }
    }
    if (m_icon)
        DrawIcon(dc, {kMargin, contentTop});
    Window::Draw(dc);
    // Button labels over the drawn buttons.
    if (m_font)
        for (MessageBoxButton* button : m_buttons)
            dc.DrawText(*m_font, button->GetRect(), Point{}, button->GetLabel(), kText, 255, 1, 1);
}

void MessageBoxDialog::GetFocusWindows(std::vector<Window*>& windows)
{
    windows.assign(m_buttons.begin(), m_buttons.end());
}

void MessageBoxDialog::OnOpened()
{
    if (Frame* frame = GetFrame())
        frame->SetFocusWindow(m_default, 1);
}

bool MessageBoxDialog::OnDialogKeyDown(unsigned key, unsigned modifiers, bool repeat)
{
    if (key == kEnterKey || key == kKeypadEnter) {
        Accept();
        return true;
    }
    return Base::OnDialogKeyDown(key, modifiers, repeat);
}

void MessageBoxDialog::Accept()
{
    Frame* frame = GetFrame();
    Window* focus = frame ? frame->GetFocusWindow() : nullptr;
    for (MessageBoxButton* button : m_buttons)
        if (button == focus) {
            Choose(button->GetResult());
            return;
        }
    Choose(m_default->GetResult());
}

std::optional<int> MessageBoxDialog::GetCancelResult() const
{
    for (MessageBoxButton* button : m_buttons)
        if (button->GetResult() == MessageBoxResult::Cancel)
            return MessageBoxResult::Cancel;
    if (m_buttons.size() == 1)
        return MessageBoxResult::Ok;
    return std::nullopt;
}

void MessageBoxDialog::Cancel()
{
    if (const std::optional<int> result = GetCancelResult())
        Choose(*result);
}

void MessageBoxDialog::Choose(int result)
{
    if (m_result)
        return;
    m_result = result;
    ValueSignal().Emit(static_cast<unsigned>(result));
    Close(false);
}

} // namespace UI::Native
