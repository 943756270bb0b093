#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/controls/MouseOverPixmapButton.h"

namespace UI {

class MultiText;

// A mouse-over pixmap button with a text label under its picture: the label follows "Label Text"
// and takes the colour overlay of the button's state. With automatic layout it also stacks and
// centres picture and label. UI thread only.
class LabeledMouseOverPixmapButton : public MouseOverPixmapButton {
public:
    struct Options {
        bool autoLayout = false;
        XqCore::Private::checked_value<String> labelText;
        XqCore::Private::checked_value<String> image;
    };

    LabeledMouseOverPixmapButton(Frame* frame, Window* parent, String name);
    LabeledMouseOverPixmapButton(Frame* frame, Window* parent, String name, Options options);
    ~LabeledMouseOverPixmapButton() override;

    MultiText* GetLabel() const { return m_label; }
    void OnResized() override;

private:
    void UpdateLabelText();
    void UpdateLabelColor();
    void Layout();

    MultiText* m_label = nullptr;
    bool m_autoLayout = false;
    unsigned m_labelSpacing = 0;
    int m_centerOffset = 0;
    bool m_justified = false;
};

} // namespace UI
