#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Window.h"

#include <memory>

namespace UI {

class DIBits;

// A plain background for banners and panels: its "Color" filled opaque under the window's alpha,
// with the "Image" of the resources drawn unscaled at its top-left corner. No input of its own.
// UI thread only.
class SimpleBannerBG : public Window {
public:
    using String = XqCore::Private::String;

    SimpleBannerBG(Frame* frame, Window* parent, const String& name,
                   const XqCore::Private::checked_value<unsigned int>& colour = {},
                   const XqCore::Private::checked_value<String>& image = {});
    ~SimpleBannerBG() override;

    void Draw(DrawContext& dc) override;
    const std::shared_ptr<DIBits>& GetBannerBitmap() const { return m_bitmap; }

private:
    void OnImageChanged();

    std::shared_ptr<DIBits> m_bitmap;
};

} // namespace UI
