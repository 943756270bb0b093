#pragma once

#include "canvas/widgets/Edit.h"

#include <memory>

namespace UI {

class Borders;

// The edit field that layouts create: a background fill from "Background Color" and a border in
// "Border Color" and "Border Type" around the text, black on white by default. With the
// "Shadow From Top" style the text is clipped 2 pixels inside the border. Nothing is drawn while
// the in-place entry covers the field. UI thread only.
class SimpleEdit : public Edit {
public:
    SimpleEdit(Frame* frame, Window* parent, const String& name, const String& text);
    ~SimpleEdit() override;

    void Draw(DrawContext& dc) override;
    void OnBorderColorChanged() override;
    void OnBackgroundColorChanged() override;
    void OnBorderTypeChanged() override;

    Borders* GetBorders() const { return m_borders.get(); }
    int GetBorderInset() const { return m_borderInset; }

private:
    void UpdateBorderInset();

    std::unique_ptr<Borders> m_borders;
    int m_borderInset = 0;
};

} // namespace UI
