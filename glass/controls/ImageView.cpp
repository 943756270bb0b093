/*
 * When told that the Image property was set, reads its value back and hands it to the primitive
 * view, empty or not.
 */
#include "glass/controls/ImageView.h"

namespace Glass {

ImageView::ImageView(MVTag tag, const Rect& frame)
    : Primitive::ImageView(tag, frame),
      HasFlexItemProperties<ImageView>(this),
      HasProperties<ImageView, ImageViewProperties::List>(this)
{
}

ImageView::~ImageView() = default;

void ImageView::didSet(ImageViewProperties::Image)
{
    SetImage(GetPropertyValue<ImageViewProperties::Image>());
}

} // namespace Glass
