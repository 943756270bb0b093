#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <memory>

namespace UI {

class StretchableBits;
class Text;

// A page selector: a nine-patch background that differs between the active and the inactive
// state, a caption in a child text window, and a signal on a left press or the keypad Enter key.
// The tab never activates itself; its owner listens to Clicked and calls SetActive.
// UI thread only.
class Tab : public Window {
public:
    Tab(Frame* frame, Window* parent, String name, const String& caption,
        const XqCore::Private::checked_value<unsigned int>& captionFont);
    ~Tab() override;

    void Draw(DrawContext& dc) override;
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    void OnAlphaChanged() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;

    virtual void SetActive(bool active);
    // A left press and release at the centre; the release's answer.
    virtual bool SimulateClick();
    virtual void OnCaptionChanged() {}
    virtual void UpdateCaptionColor();

    void SetDimmed(bool dimmed);
    bool IsActive() const { return m_active; }
    bool IsDimmed() const { return m_dimmed; }
    void SetCaption(const String& caption);
    Text* GetCaptionText() const { return m_captionText; }
    const std::shared_ptr<StretchableBits>& GetActiveImage() const { return m_activeImage; }
    const std::shared_ptr<StretchableBits>& GetInactiveImage() const { return m_inactiveImage; }

    Signal<> Clicked;

private:
    void ReloadImages();
    void ChangeCaptionFont();

    String m_captionDefault;
    Text* m_captionText = nullptr;
    bool m_active = false;
    bool m_dimmed = false;
    int m_captionX = 0;
    int m_captionY = 0;
    std::shared_ptr<StretchableBits> m_activeImage;
    std::shared_ptr<StretchableBits> m_inactiveImage;
};

} // namespace UI
