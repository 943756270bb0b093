/*
 * Holds one optional image, passes its size to layout as the intrinsic size and paints it in Draw,
 * so SetImage feeds both measuring and painting.
 */
#include "glass/controls/PrimitiveImageView.h"

#include <cmath>

namespace Glass::Primitive {

struct ImageView::Impl {
    ImageView* owner;
    std::optional<Image> image;
};

ImageView::ImageView(MVTag tag, const Rect& frame)
    : View(tag, frame), HasIntrinsicSize<ImageView>({0.0f, 0.0f}), m_impl(new Impl{this, std::nullopt})
{
}

ImageView::~ImageView() = default;

void ImageView::SetImage(std::optional<Image> image)
{
    m_impl->image = std::move(image);
    SetIntrinsicSize(m_impl->image ? m_impl->image->size : Geometry::SizeType<float>{0.0f, 0.0f});
    SetNeedsDisplay();
}

const std::optional<Image>& ImageView::GetImage() const
{
    return m_impl->image;
}

void ImageView::Draw(const Rect&, DrawContext& context)
{
    context.antiAlias = true;
    if (!m_impl->image)
        return;
    // A copy, so a redraw requested from inside the context cannot pull the image away.
    const Image image = *m_impl->image;
    const Rect bounds = GetBounds();
    if (image.insets) {
        context.DrawImage(image, Rect{0.0f, 0.0f, image.size.width, image.size.height}, bounds);
        return;
    }
    // Rounding down keeps the offset whole: an image 50 wide in 101 gives 25.5, so 25. An image
    // larger than the view gets a negative offset and sticks out on both sides: 51 in 40 gives -6.
    context.DrawImage(image, Point{std::floor((bounds.size.width - image.size.width) * 0.5f),
                                   std::floor((bounds.size.height - image.size.height) * 0.5f)});
}

} // namespace Glass::Primitive
