#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "canvas/native/AccessibleWidget.h"
#include "controller/Signal.h"

#include <cstdint>

namespace UI {

class Text;

// A single-line text field that never takes typing itself: a click, F2 or keypad Enter opens the
// platform's in-place entry over it, and an accepted entry becomes the text. It keeps the look
// properties ("Draw Border", "Text Color", "Background Color", "Border Color", "Border Type",
// "Draw Fill") for subclasses that paint a frame. UI thread only; opening the entry blocks in the
// platform's modal loop, during which other windows keep running.
class Edit : public Window, public Native::AccessibleWidget {
public:
    // The font goes to the text label; unset leaves it on the canvas's default font.
    Edit(Frame* frame, Window* parent, const String& name, const String& text, bool unused,
         XqCore::Private::checked_value<unsigned int> font);
    ~Edit() override;

    void Draw(DrawContext& dc) override;
    bool IsTextEntryWindow() const { return true; }
    String GetTypeName() override { return String("Edit"); }
    String GetAccessibleValueText() override { return String(); }
    bool ExposesChildrenToAccessibility() override { return false; }
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    void OnColorChanged() override;
    void OnAlphaChanged() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;
    virtual void OnBorderColorChanged() {}
    virtual void OnBackgroundColorChanged() {}
    virtual void OnBorderTypeChanged() {}

    // Replaces the text without a commit; emits textChanged only when the bytes differ.
    void SetText(const String& text);
    String GetText() const { return m_text; }
    // Opens the in-place entry unless one is open already.
    void BeginEdit();
    bool IsEditing() const { return m_editing; }
    Text* GetTextWindow() const { return m_textWindow; }

    Native::AccessibleWidgetKind GetAccessibleWidgetKind() const override { return Native::AccessibleWidgetKind::Edit; }
    String GetWidgetText() override { return m_text; }
    void SetTextFromUser(const String& text) override;

    Signal<> editStarted;
    Signal<> editCommitted;
    Signal<> textChanged;

protected:
    bool DrawsBorder() const { return m_drawBorder; }
    bool DrawsFill() const { return m_drawFill; }
    const XqCore::Private::checked_value<unsigned int>& GetBackgroundColor() const { return m_backgroundColor; }
    const XqCore::Private::checked_value<unsigned int>& GetTextColor() const { return m_textColor; }
    const XqCore::Private::checked_value<unsigned int>& GetBorderColor() const { return m_borderColor; }
    void InvalidateIfShown();

private:
    void UpdateTextWindow();
    void StoreEditedText(const String& text);

    Text* m_textWindow = nullptr;
    String m_text;
    int m_inset = 3;
    bool m_drawBorder = true;
    XqCore::Private::checked_value<unsigned int> m_backgroundColor;
    XqCore::Private::checked_value<unsigned int> m_textColor;
    XqCore::Private::checked_value<unsigned int> m_borderColor;
    bool m_editing = false;
    bool m_drawFill = false;
};

} // namespace UI
