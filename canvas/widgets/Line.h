#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/Window.h"

namespace UI {

// One straight line from the top-left to the bottom-right corner of its window, in the window's
// colour or a palette entry's: a window 1 high is a horizontal rule, 1 wide a vertical one. It is
// created disabled and takes no input. UI thread.
class Line : public Window {
public:
    Line(Frame* frame, Window* parent, String name, const XqCore::Private::checked_value<Rect>& geometry = {},
         const XqCore::Private::checked_value<unsigned int>& colour = {},
         const XqCore::Private::checked_value<String>& paletteKey = {});
    ~Line() override;

    void Draw(DrawContext& dc) override;
    bool QueryFlagForValue(int) override { return true; }
    void OnPaletteChanged() override { ResolvePaletteKey(); }
    virtual bool AnswersTrue() { return true; }

private:
    void ResolvePaletteKey();

    XqCore::Private::checked_value<String> m_paletteKey;
};

} // namespace UI
