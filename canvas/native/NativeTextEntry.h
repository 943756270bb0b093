#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/CanFocus.h"
#include "canvas/core/Window.h"
#include "canvas/native/PlatformSupport.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace UI {
class Font;
}

namespace UI::Native {

using XqCore::Private::String;

// How an in-place entry ended.
enum NativeTextEntryResult : unsigned {
    TextEntryCancelled = 0,
    TextEntryCommittedWithEnter = 1,
    // Tab, a click elsewhere or the focus leaving (text), or a key captured.
    TextEntryCommitted = 2,
};

inline constexpr int kDefaultTextEntryWidth = 29;
// The key code that keypad Enter gets, apart from the main Enter key.
inline constexpr int kKeypadEnterKey = 4096;

// A modifier's state as a key capture found it.
struct CapturedModifier {
    bool down = false;
    bool captured = false;
};

// One in-place text entry or key capture: what the caller asks for and, afterwards, what came of it.
struct NativeTextEntry {
    bool keyCapture = false;
    // The frame's host window.
    NativeWindow parentWindow = nullptr;
    // Logical screen point the control is centred on.
    Point position;
    // Logical width; kDefaultTextEntryWidth when not given.
    std::optional<int> width;
    // Initial text, and the edited text after a commit.
    String text;
    // Replaced by "-" in the result.
    std::vector<char> forbiddenCharacters;
    // 0 left, 1 centred, any other value right.
    int alignment = 0;
    CapturedModifier control, shift, alt, windowsKey;
    int key = 0;
    bool captured = false;
};

// The control's rectangle in physical pixels at `scale`: 18 units high, centred on the position.
DeviceRect GetNativeTextEntryRect(const NativeTextEntry& entry, float scale);

// Decides how input ends an entry; the platform's modal loop feeds it what arrives and writes the
// result back with Finish. UI thread.
class NativeTextEntrySession {
public:
    explicit NativeTextEntrySession(NativeTextEntry& entry) : m_entry(entry) {}

    // A key pressed in the control, with Alt held or not; the end code, or nothing when the key
    // goes on to the control. A capture stores the modifier states the platform reports.
    std::optional<unsigned> KeyDown(int key, bool altHeld);
    // A button pressed over another window: the press is still delivered after the entry ends.
    unsigned PressedElsewhere() const;
    unsigned FocusLost() const;

    // On a non-zero result the control's text, with every forbidden character replaced by "-",
    // becomes the entry's text.
    void Finish(unsigned result, const String& controlText);

private:
    NativeTextEntry& m_entry;
};

// The least single-line edit that an in-place entry needs: the text, a caret and a selection that
// starts over the whole text; typed text replaces the selection; Backspace, Delete, the arrows,
// Home, End and Ctrl+A edit and move. Keys go to `keyFilter` first, which takes the ones that end
// the entry. UI thread.
class InPlaceEditControl : public Window, public Vuzizi::CanFocus {
public:
    InPlaceEditControl(Frame* frame, const String& text, int alignment, std::shared_ptr<Font> font);

    const String& GetText() const { return m_text; }
    // Byte offsets into the text; the selection runs between the anchor and the caret.
    std::size_t GetCaret() const { return m_caret; }
    std::size_t GetAnchor() const { return m_anchor; }
    void SetKeyFilter(std::function<bool(int key, int modifiers)> filter) { m_keyFilter = std::move(filter); }
    // In capture mode typed text is dropped.
    void SetAcceptsText(bool accepts) { m_acceptsText = accepts; }
    void InsertText(const String& text);

    void Draw(DrawContext& dc) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;
    bool AcceptsFocus() override { return true; }
    bool IsFocusLeaf() override { return true; }

private:
    void MoveCaret(std::size_t to, bool extend);
    void EraseSelection();
    std::size_t PreviousCharacter(std::size_t at) const;
    std::size_t NextCharacter(std::size_t at) const;
    int TextWidth(std::size_t bytes);

    String m_text;
    int m_alignment;
    std::shared_ptr<Font> m_font;
    std::size_t m_caret = 0;
    std::size_t m_anchor = 0;
    // How far the text is scrolled left to keep the caret in view, in logical units.
    int m_scroll = 0;
    bool m_acceptsText = true;
    std::function<bool(int, int)> m_keyFilter;
};

// A native window's text: empty when it is shorter than one or longer than 100000 characters, or
// cannot be read.
String GetNativeWindowText(NativeWindow window);

// What the entry of a number refuses: the blanks and line controls 9 to 13 and every code from 32
// to 254 except the digits, ",", "-", ".", 127 to 159 and the Latin-1 number signs 178, 179, 185 and
// 188 to 190 (176 codes).
std::vector<char> NumberEntryRefusedCharacters();

// Edits a text over the frame at a logical point in it; on a non-zero result the edited text is
// written back. Releases the frame's mouse capture first. Blocks in a modal loop; UI thread.
unsigned EditTextInPlace(Frame& frame, Point position, String& text, std::optional<int> width,
                         const std::vector<char>& forbiddenCharacters, int alignment);
// Captures one key stroke over the frame; true with the modifier states and key code when a key was
// captured.
bool CaptureKeyStrokeInPlace(Frame& frame, Point position, bool& control, bool& shift, bool& alt, bool& windowsKey,
                             int& key, std::optional<int> width);

} // namespace UI::Native
