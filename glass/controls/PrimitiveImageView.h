#pragma once

#include "glass/core/IntrinsicSize.h"
#include "glass/core/View.h"
#include "glass/draw/DrawContext.h"
#include "glass/draw/Image.h"

#include <memory>
#include <optional>

// The leaf view that shows one image: centred at its natural size on whole points, or stretched
// over the bounds when it is a nine-part image. Its intrinsic size is the image's size (0 x 0
// without one), whatever the layout offers. UI thread only.
namespace Glass::Primitive {

class ImageView : public View, public HasIntrinsicSize<ImageView> {
public:
    ImageView(MVTag tag, const Rect& frame);
    ~ImageView() override;

    // Stores the image, takes its size as the intrinsic size and redraws, even when the image
    // is the one already shown.
    void SetImage(std::optional<Image> image);
    const std::optional<Image>& GetImage() const;

    void Draw(const Rect& rect, DrawContext& context) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Glass::Primitive
