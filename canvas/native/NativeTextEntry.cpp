/*
 * Runs a small edit field or a key capture over a frame and hands the outcome to the caller.
 * EditTextInPlace and CaptureKeyStrokeInPlace fill a NativeTextEntry, RunEntry passes it to the
 * platform, and the result is read back from the same structure unless the entry was cancelled.
 * NativeTextEntrySession decides which key, press or focus change ends an entry and stores what
 * came of it. InPlaceEditControl edits UTF-8 text; its caret and anchor are byte offsets that must
 * stay on character boundaries.
 */
#include "canvas/native/NativeTextEntry.h"

#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace UI::Native {

namespace {

// These values equal the Windows virtual-key codes.
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kAlt = 18;
constexpr int kCapsLock = 20;
constexpr int kEscape = 27;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kRight = 39;
constexpr int kDelete = 46;
constexpr int kF10 = 121;

// A capture passes over these keys, so that holding Ctrl and pressing K ends it with K rather than
// with Ctrl.
bool IsModifierOnly(int key)
{
    return key == kShift || key == kControl || key == kAlt || key == kCapsLock;
}

// In UTF-8 every byte of a character after its first has the form 10xxxxxx, so the other bytes
// mark where characters start.
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

} // namespace

DeviceRect GetNativeTextEntryRect(const NativeTextEntry& entry, float scale)
{
    // Sizes are cut to whole pixels and the centre is rounded. At scale 1.5 with the default
    // width, position (100, 100) gives height 27, width 43 (from 43.5), left 150 - 21 = 129 and
    // top 150 - 13 = 137.
    const int height = static_cast<int>(18.0f * scale);
    const int width = static_cast<int>(static_cast<float>(entry.width.value_or(kDefaultTextEntryWidth)) * scale);
    const int left = RoundHalfAway(static_cast<float>(entry.position.x) * scale) - width / 2;
    const int top = RoundHalfAway(static_cast<float>(entry.position.y) * scale) - height / 2;
    return {left, top, left + width, top + height};
}

std::optional<unsigned> NativeTextEntrySession::KeyDown(int key, bool altHeld)
{
    // Capture comes first because Escape, Tab and Enter are strokes like any other there and must
    // not end it as they end a text entry.
    if (m_entry.keyCapture) {
        if (IsModifierOnly(key))
            return std::nullopt;
        PlatformSupportFactoryImpl* platform = GetPlatformSupport();
        // The states are asked for at the moment the key arrives. Without a platform each modifier
        // is recorded as up, yet still as captured.
        m_entry.control = {platform && platform->IsControlKeyDown(), true};
        m_entry.shift = {platform && platform->IsShiftKeyDown(), true};
        m_entry.alt = {platform && platform->IsAltKeyDown(), true};
        m_entry.windowsKey = {platform && platform->IsWindowsKeyDown(), true};
        m_entry.key = key;
        m_entry.captured = true;
        return TextEntryCommitted;
    }
    // Alt combinations, Alt itself and F10 are system keys: they leave the entry, except
    // Alt+Backspace (undo in an edit).
    if ((altHeld || key == kAlt || key == kF10) && key != kBackspace)
        return TextEntryCancelled;
    // Alt has been dealt with above, so Alt+Enter has already cancelled and does not commit here.
    switch (key) {
    case kTab: return TextEntryCommitted;
    case kEnter:
    case kKeypadEnterKey: return TextEntryCommittedWithEnter;
    case kEscape: return TextEntryCancelled;
    default: return std::nullopt;
    }
}

// An unfinished capture has no key to hand back, so it cancels, whereas text typed so far is kept.
unsigned NativeTextEntrySession::PressedElsewhere() const
{
    return m_entry.keyCapture ? TextEntryCancelled : TextEntryCommitted;
}

unsigned NativeTextEntrySession::FocusLost() const
{
    return m_entry.keyCapture ? TextEntryCancelled : TextEntryCommitted;
}

void NativeTextEntrySession::Finish(unsigned result, const String& controlText)
{
    // A cancelled entry keeps the text it started with.
    if (result == TextEntryCancelled)
        return;
    // Each byte is swapped for one other byte, so the length stays the same: with ':' forbidden,
    // "a:b" becomes "a-b".
    std::string text = controlText.StdString();
    for (char& c : text)
        if (std::find(m_entry.forbiddenCharacters.begin(), m_entry.forbiddenCharacters.end(), c) !=
            m_entry.forbiddenCharacters.end())
            c = '-';
    m_entry.text = String(text);
}

InPlaceEditControl::InPlaceEditControl(Frame* frame, const String& text, int alignment, std::shared_ptr<Font> font)
    : Window(frame, nullptr, String("InPlaceEdit")), m_text(text), m_alignment(alignment), m_font(std::move(font))
{
    // Everything starts selected, so that typing replaces it.
    m_anchor = 0;
    m_caret = m_text.StdString().size();
}

// Steps back over continuation bytes to the first byte of the character. In an "a" followed by a
// two-byte letter, 3 leads to 1 and 1 to 0; 0 stays 0.
std::size_t InPlaceEditControl::PreviousCharacter(std::size_t at) const
{
    const std::string& s = m_text.StdString();
    while (at > 0) {
        --at;
        if (!IsContinuationByte(s[at]))
            break;
    }
    return at;
}

// The counterpart of PreviousCharacter: in the same text 1 leads to 3, and the end stays the end.
std::size_t InPlaceEditControl::NextCharacter(std::size_t at) const
{
    const std::string& s = m_text.StdString();
    if (at >= s.size())
        return s.size();
    ++at;
    while (at < s.size() && IsContinuationByte(s[at]))
        ++at;
    return at;
}

// Without `extend` the anchor follows the caret, which drops the selection. `to` must be a
// character boundary.
void InPlaceEditControl::MoveCaret(std::size_t to, bool extend)
{
    m_caret = to;
    if (!extend)
        m_anchor = to;
    Invalidate();
}

// Removes nothing when anchor and caret are equal. It does not ask for a redraw, so callers do
// that themselves.
void InPlaceEditControl::EraseSelection()
{
    const std::size_t from = std::min(m_anchor, m_caret);
    const std::size_t to = std::max(m_anchor, m_caret);
    std::string s = m_text.StdString();
    s.erase(from, to - from);
    m_text = String(s);
    m_caret = m_anchor = from;
}

void InPlaceEditControl::InsertText(const String& text)
{
    // Empty text returns before the erase, so it cannot wipe out the selection.
    if (!m_acceptsText || text.IsEmpty())
        return;
    // Erasing first leaves the caret at the insertion point. With "bc" selected in "abcd",
    // inserting "xy" goes through "ad" to "axyd" and puts the caret at 3.
    EraseSelection();
    std::string s = m_text.StdString();
    s.insert(m_caret, text.StdString());
    m_text = String(s);
    m_caret = m_anchor = m_caret + text.StdString().size();
    Invalidate();
}

bool InPlaceEditControl::OnKeyDown(int key, int modifiers, bool)
{
    if (m_keyFilter && m_keyFilter(key, modifiers))
        return true;
    // In capture mode the keys are still swallowed, but they neither edit nor move the caret.
    if (!m_acceptsText)
        return true;
    const bool extend = (modifiers & ShiftModifier) != 0;
    const std::size_t size = m_text.StdString().size();
    switch (key) {
    case kBackspace:
        // With no selection, one is made over the neighbouring character for EraseSelection to
        // remove. At the start of the text it stays empty and nothing is erased.
        if (m_anchor == m_caret)
            m_anchor = PreviousCharacter(m_caret);
        EraseSelection();
        Invalidate();
        return true;
    case kDelete:
        if (m_anchor == m_caret)
            m_anchor = NextCharacter(m_caret);
        EraseSelection();
        Invalidate();
        return true;
    case kLeft:
        // Without Shift, an arrow closes a selection at its edge on that side instead of stepping:
        // with 1 to 3 selected, Left goes to 1 and Right to 3.
        MoveCaret(!extend && m_anchor != m_caret ? std::min(m_anchor, m_caret) : PreviousCharacter(m_caret), extend);
        return true;
    case kRight:
        MoveCaret(!extend && m_anchor != m_caret ? std::max(m_anchor, m_caret) : NextCharacter(m_caret), extend);
        return true;
    case kHome: MoveCaret(0, extend); return true;
    case kEnd: MoveCaret(size, extend); return true;
    case 'A':
        if (modifiers & ControlModifier) {
            m_anchor = 0;
            MoveCaret(size, true);
        }
        // A plain A does nothing here, because characters come in through InsertText.
        return true;
    default:
        // Every key stays with the control while it is open.
        return true;
    }
}

// Measures from the start of the text, regardless of scrolling. `bytes` must fall between
// characters, or the cut would split one.
int InPlaceEditControl::TextWidth(std::size_t bytes)
{
    if (!m_font || bytes == 0)
        return 0;
    return static_cast<int>(m_font->GetStringWidth(String(m_text.StdString().substr(0, bytes)), 1.0f));
}

void InPlaceEditControl::Draw(DrawContext& dc)
{
    const Rect all = GetLocalRect();
    dc.FillRect(all, DrawContext::DrawMode::Fill, 0xFFFFFF, 255);
    if (!m_font)
        return;
    constexpr int margin = 1;
    const int inner = std::max(0, Width() - 2 * margin);
    const int full = TextWidth(m_text.StdString().size());
    const int caretX = TextWidth(m_caret);
    // Text narrower than the control keeps its alignment; wider text scrolls with the caret.
    int start = margin;
    // Text exactly as wide as the space counts as wide, since a caret at its end needs a column
    // too. Right alignment leaves that column free: with inner 98 and text 40 wide, the start is
    // 58 and the end caret is at 98.
    if (full < inner) {
        m_scroll = 0;
        if (m_alignment == 1)
            start = margin + (inner - full) / 2;
        else if (m_alignment != 0)
            start = margin + inner - full - 1;
    } else {
        // The lower bound keeps the caret inside the right edge, the upper one inside the left,
        // and between them the scroll stays put. With inner 98 and the caret at 150, a scroll of 0
        // becomes 53 and the caret is drawn at 98, the last inner column.
        m_scroll = std::clamp(m_scroll, std::max(0, caretX - inner + 1), caretX);
        start = margin - m_scroll;
    }
    const int y = (Height() - m_font->GetLineHeight()) / 2;
    dc.DrawText(*m_font, Point{start, y}, m_text, 0x000000, 255);
    if (m_anchor != m_caret) {
        const std::size_t from = std::min(m_anchor, m_caret);
        const std::size_t to = std::max(m_anchor, m_caret);
        const int x0 = start + TextWidth(from);
        const int x1 = start + TextWidth(to) - 1;
        const Rect band{x0, x1, y, y + m_font->GetLineHeight() - 1};
        // The whole text is drawn a second time in white, clipped to the band, so the glyphs land
        // exactly on the black ones. The band is moved by the context's offset to match the clip
        // rectangle, and the intersection keeps the drawing within the earlier clip, which is put
        // back afterwards.
        const Rect saved = dc.GetClipRect();
        dc.FillRect(band, DrawContext::DrawMode::Fill, 0x0078D7, 255);
        dc.SetClipRect(band.Offset(dc.GetOffset()).Intersect(saved));
        dc.DrawText(*m_font, Point{start, y}, m_text, 0xFFFFFF, 255);
        dc.SetClipRect(saved);
    } else if (HasFocus()) {
        const int x = start + caretX;
        // Right and bottom edges are inclusive, so equal left and right values give a caret one
        // unit wide.
        dc.FillRect({x, x, y, y + m_font->GetLineHeight() - 1}, DrawContext::DrawMode::Fill, 0x000000, 255);
    }
}

namespace {

// Without a platform the entry counts as cancelled, so callers leave their variables alone.
unsigned RunEntry(NativeTextEntry& entry)
{
    PlatformSupportFactoryImpl* platform = GetPlatformSupport();
    return platform ? platform->RunNativeTextEntry(entry) : TextEntryCancelled;
}

NativeTextEntry MakeEntry(Frame& frame, Point position, std::optional<int> width)
{
    // A capture still held by the frame is let go before the entry's modal loop starts.
    if (frame.GetCaptureWindow())
        frame.ReleaseMouseCapture();
    NativeTextEntry entry;
    entry.parentWindow = frame.GetHostWindowHandle();
    // The caller's point is relative to the frame; adding the frame's origin makes it the screen
    // point that the entry expects.
    entry.position = PlatformSupport::GetFrameScreenOrigin(frame) + position;
    entry.width = width;
    return entry;
}

} // namespace

String GetNativeWindowText(NativeWindow window)
{
    constexpr std::size_t kMaxCharacters = 100000;
    PlatformSupportFactoryImpl* platform = GetPlatformSupport();
    if (!platform || !window)
        return {};
    String text = platform->GetNativeWindowText(window);
    // The limit counts characters, not bytes: 60000 two-byte letters pass although they fill
    // 120000 bytes. Text over the limit is dropped whole, not shortened.
    std::size_t characters = 0;
    for (const char c : text.StdString())
        if (!IsContinuationByte(c))
            ++characters;
    return characters >= 1 && characters <= kMaxCharacters ? text : String();
}

std::vector<char> NumberEntryRefusedCharacters()
{
    std::vector<char> list;
    for (int c = 9; c <= 13; ++c)
        list.push_back(static_cast<char>(c));
    for (int c = 32; c <= 254; ++c) {
        // Of the 223 codes in this loop 52 are kept, which leaves 171; the 5 from the loop above
        // bring the list to 176.
        const bool kept = (c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.' || (c >= 127 && c <= 159) ||
                          c == 178 || c == 179 || c == 185 || c == 188 || c == 189 || c == 190;
        if (!kept)
            list.push_back(static_cast<char>(c));
    }
    return list;
}

unsigned EditTextInPlace(Frame& frame, Point position, String& text, std::optional<int> width,
                         const std::vector<char>& forbiddenCharacters, int alignment)
{
    NativeTextEntry entry = MakeEntry(frame, position, width);
    entry.text = text;
    entry.forbiddenCharacters = forbiddenCharacters;
    entry.alignment = alignment;
    const unsigned result = RunEntry(entry);
    // After a cancel the caller's string is untouched. The returned code still tells a commit by
    // Enter from the other kinds.
    if (result != TextEntryCancelled)
        text = entry.text;
    return result;
}

bool CaptureKeyStrokeInPlace(Frame& frame, Point position, bool& control, bool& shift, bool& alt, bool& windowsKey,
                             int& key, std::optional<int> width)
{
    NativeTextEntry entry = MakeEntry(frame, position, width);
    entry.keyCapture = true;
    // On a cancel none of the output references is written, so they hold whatever the caller put
    // there.
    if (RunEntry(entry) == TextEntryCancelled)
        return false;
    control = entry.control.down;
    shift = entry.shift.down;
    alt = entry.alt.down;
    windowsKey = entry.windowsKey.down;
    key = entry.key;
    return true;
}

} // namespace UI::Native
