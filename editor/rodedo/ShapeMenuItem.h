#pragma once

#include "glass/controls/Label.h"
#include "glass/controls/PrimitiveImageView.h"
#include "glass/core/HasProperties.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/View.h"
#include "glass/draw/Typeface.h"
#include "glass/draw/TypefaceConstants.h"

#include <memory>
#include <string>

// The rows of the filter-shape menu: an optional icon and a label, 127 by 30. A type row names a
// shape group and ends in the sub-menu arrow; a shape row carries the shape value it selects.
// UI thread only.
namespace Rodedo {

namespace ShapeMenuItemProperties {
XQ_GLASS_PROPERTY(LabelFont, Glass::FontPropertyType, "LabelFont",
                  Glass::Typeface(Glass::FontResource{Glass::Typefaces::kRobotoRegularResource}, 12.0f));
using List = Glass::PropertyList<LabelFont>;
} // namespace ShapeMenuItemProperties

class ShapeMenuItem : public Glass::View,
                      public Glass::HasPropertiesBase,
                      public Glass::HasProperties<ShapeMenuItem, ShapeMenuItemProperties::List> {
public:
    // The icon is loaded from the archive when `imagePath` is not empty, 8 units from either
    // side; without one the text starts 8 units from the left edge.
    ShapeMenuItem(MVTag tag, const std::string& text, std::string imagePath);
    ~ShapeMenuItem() override;

    const std::string& GetImagePath() const { return m_imagePath; }
    const std::shared_ptr<Glass::Primitive::ImageView>& GetImageView() const { return m_image; }
    const std::shared_ptr<Glass::Primitive::Label>& GetLabel() const { return m_label; }

    void didSet(ShapeMenuItemProperties::LabelFont);

private:
    std::shared_ptr<Glass::Primitive::ImageView> m_image;
    std::shared_ptr<Glass::Primitive::Label> m_label;
    std::string m_imagePath;
};

class TypeItem : public ShapeMenuItem {
public:
    // The arrow "UI/png/modules/eq/dropdown-level.png" is the last child, 10 units from the right.
    TypeItem(MVTag tag, const std::string& text, std::string imagePath);
    ~TypeItem() override;

    const std::shared_ptr<Glass::Primitive::ImageView>& GetArrowView() const { return m_arrow; }

private:
    std::shared_ptr<Glass::Primitive::ImageView> m_arrow;
};

class FilterShapeItem : public ShapeMenuItem {
public:
    FilterShapeItem(MVTag tag, const std::string& text, std::string imagePath, int shape);
    ~FilterShapeItem() override;

    int GetShape() const { return m_shape; }

private:
    int m_shape;
};

} // namespace Rodedo
