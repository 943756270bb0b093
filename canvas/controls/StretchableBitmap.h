#pragma once

#include "canvas/core/Window.h"

#include <memory>

namespace UI {

class StretchableBits;

// One image stretched to the window as a nine-patch whose margins keep their pixel size, drawn
// whole or as its four border bands only. The parent argument is not used: its owner keeps it as
// a background and sizes it. UI thread only.
class StretchableBitmap : public Window {
public:
    StretchableBitmap(Frame* frame, Window* parent, String name, const String& imagePath, int left, int right,
                      int top, int bottom);
    ~StretchableBitmap() override;

    void SetBordersOnly(bool bordersOnly);
    bool GetBordersOnly() const;
    void SetColorOverlay(std::uint32_t color);
    void UpdateScaleFactor(float scale);
    StretchableBits& GetBits() const { return *m_bits; }

    void Draw(DrawContext& dc) override;
    void OnResized() override;

private:
    std::unique_ptr<StretchableBits> m_bits;
    int m_left;
    int m_right;
    int m_top;
    int m_bottom;
};

} // namespace UI
