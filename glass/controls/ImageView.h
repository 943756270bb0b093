#pragma once

#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/PrimitiveImageView.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasProperties.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"

// The image view of layouts and style sheets: the primitive image view as a flex item whose
// "Image" property (an image expression or "nullopt") chooses what is shown. A direct SetImage
// changes the picture but not the property. UI thread only.
namespace Glass {

namespace ImageViewProperties {
XQ_GLASS_PROPERTY(Image, OptionalProperty<ImagePropertyType>, "Image");
using List = PropertyList<Image>;
} // namespace ImageViewProperties

class ImageView : public Primitive::ImageView,
                  public HasPropertiesBase,
                  public HasFlexItemProperties<ImageView>,
                  public HasProperties<ImageView, ImageViewProperties::List> {
public:
    ImageView(MVTag tag, const Rect& frame);
    ~ImageView() override;

    using HasFlexItemProperties<ImageView>::didSet;
    void didSet(ImageViewProperties::Image);
};

} // namespace Glass
