#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/Window.h"

#include <cstdint>

namespace UI {

class BracketSet;
class Text;

// Carries the animated geometry and alpha of a bracket set's brackets; draws nothing, stays hidden.
class BracketSetWindow : public Window {
public:
    BracketSetWindow(Frame* frame, BracketSet* owner);
    ~BracketSetWindow() override;

    void OnResized() override;
    void OnAlphaChanged() override;

private:
    BracketSet* m_owner;
};

// A pair of square brackets round an area with a caption centred on its top edge; the brackets
// open and close with an animation, the caption fades in and out. The caption is a sibling of the
// set (a child of the set's parent) that the set shows and hides with itself. UI thread.
class BracketSet : public Window {
public:
    using Setting = XqCore::Private::checked_value<int>;

    BracketSet(Frame* frame, Window* parent, String name, String caption);
    ~BracketSet() override;

    void Draw(DrawContext& dc) override;
    void OnShow() override;
    void OnHide() override;
    void OnResized() override;
    void OnColorChanged() override;
    void OnAlphaChanged() override;

    String GetCaption() const;
    void SetCaption(String caption);
    void SetCaptionFont(const XqCore::Private::checked_value<unsigned int>& font);
    // The two settings go to the frame's animator as the animation's tag and predecessor.
    void OpenBrackets(const Setting& tag, std::uint32_t duration, const Setting& predecessor);
    void CloseBrackets(const Setting& tag, std::uint32_t duration, const Setting& predecessor);
    void ShowCaptionAnimated(const Setting& tag, std::uint32_t duration, const Setting& predecessor);
    void HideCaptionAnimated(const Setting& tag, std::uint32_t duration, const Setting& predecessor);

    BracketSetWindow* GetBracketWindow() const { return m_brackets; }
    Text* GetCaptionText() const { return m_caption; }

private:
    void AnimateBrackets(bool open, const Setting& tag, std::uint32_t duration, const Setting& predecessor);

    BracketSetWindow* m_brackets = nullptr;
    Text* m_caption = nullptr;
};

} // namespace UI
