#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Window.h"

namespace UI {

// A thin rule between panels, filling its whole area in one colour: the palette's
// "PanelDividerColor" at "PanelDividerAlpha" while "Color" is 0, otherwise "Color" at its own alpha
// byte. "Color ID" names a palette colour that becomes "Color". The window's alpha is not applied.
// UI thread only.
class MarigalDivider : public Window {
public:
    using String = XqCore::Private::String;

    MarigalDivider(Frame* frame, Window* parent, const String& name);
    ~MarigalDivider() override;

    void Draw(DrawContext& dc) override;

private:
    void OnColorIDChanged();
};

} // namespace UI
