#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>

namespace UI {

class DIBits;
class Font;
class Image;

// A line of text, an image or both that acts as a link: a click (press and release inside) or the
// keypad's Enter emits Clicked and then opens the URL, when there is one, through the platform's
// opener (which accepts only web, mail and file addresses). It sizes itself to its image, else to
// its text, and shows the pointing hand. UI thread only; signals are emitted synchronously.
class Hyperlink : public Window {
public:
    using String = XqCore::Private::String;

    Hyperlink(Frame* frame, Window* parent, const String& name, const String& text = String(),
              const String& url = String(), const String& colourKey = String(),
              const XqCore::Private::checked_value<int>& fontNumber = {});
    ~Hyperlink() override;

    void Draw(DrawContext& dc) override;
    void OnPaletteChanged() override;
    void OnTimer(unsigned id) override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;

    void SetText(const String& text);
    const String& GetText() const { return m_text; }
    void SetTextColor(std::uint32_t colour);
    std::uint32_t GetTextColor() const { return m_textColour; }
    void SetImage(std::shared_ptr<DIBits> bitmap);
    // Neither resizes nor repaints.
    void SetImageFile(const String& location);
    void SetURL(const String& url) { m_url = url; }
    const String& GetURL() const { return m_url; }
    const std::shared_ptr<Image>& GetImage() const { return m_image; }
    void SetEnterActivates(bool activates) { m_enterActivates = activates; }
    void SetTextRightAligned(bool rightAligned) { m_textRightAligned = rightAligned; }
    // Fixes the size to the image's, else to the text's in the hyperlink's font.
    void UpdateSize();

    Signal<> Clicked;

private:
    void InitProperties();
    void RepaintIfShown();
    void ApplyColourKey();
    void Activate();
    Font* GetTextFont() const;

    String m_text;
    String m_url;
    std::uint32_t m_textColour = 0xFF0000FFu;
    String m_colourKey;
    int m_fontNumber = 0;
    bool m_enterActivates = false;
    std::shared_ptr<Image> m_image;
    bool m_textRightAligned = false;
};

} // namespace UI
