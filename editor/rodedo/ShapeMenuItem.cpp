/*
 * Builds the menu rows as horizontal flex containers: an optional icon, a label that takes the
 * spare width and, in a type row, an arrow at the end. The base constructor adds icon and label
 * first, so what a derived constructor adds lands to their right.
 */
#include "editor/rodedo/ShapeMenuItem.h"

#include "glass/core/Flex.h"
#include "glass/draw/Image.h"

namespace Rodedo {

namespace {

using Glass::FlexEdge;

constexpr const char* kLevelArrow = "UI/png/modules/eq/dropdown-level.png";
const Glass::View::Rect kChildFrame(0.0f, 0.0f, 100.0f, 100.0f);

std::optional<Glass::Image> LoadImage(const std::string& path)
{
    return Glass::Image::MakeOptional(Glass::Resource::Path{path}, Glass::ImageLoadMode::Lazy);
}

} // namespace

ShapeMenuItem::ShapeMenuItem(MVTag tag, const std::string& text, std::string imagePath)
    : Glass::View(tag, Rect(0.0f, 0.0f, 127.0f, 30.0f)), HasProperties<ShapeMenuItem, ShapeMenuItemProperties::List>(this),
      m_image(Glass::View::Make<Glass::Primitive::ImageView>(kChildFrame)),
      m_label(Glass::View::Make<Glass::Primitive::Label>(kChildFrame)), m_imagePath(std::move(imagePath))
{
    GetFlex().SetFlexDirection(Glass::FlexDirection::Row);
    if (!m_imagePath.empty()) {
        m_image->SetImage(LoadImage(m_imagePath));
        Glass::Flex& flex = m_image->GetFlex();
        // Keeps the icon's width when a long text makes the row tight; the label gives way
        // instead.
        flex.SetFlexShrink(0.0f);
        flex.SetMargin(FlexEdge::Left, 8.0f);
        flex.SetMargin(FlexEdge::Right, 8.0f);
    } else {
        m_label->GetFlex().SetMargin(FlexEdge::Left, 8.0f);
    }
    // The label grows over what the others leave. Without icon or arrow it gets 127 - 8 = 119
    // units, and in a type row this growth pushes the arrow to the right edge.
    m_label->GetFlex().SetFlexGrow(1.0f);
    m_label->SetText(text);
    m_label->SetFont(GetPropertyValue<ShapeMenuItemProperties::LabelFont>());
    m_label->SetTextColor(Glass::Color{235.0f / 255.0f, 235.0f / 255.0f, 235.0f / 255.0f, 1.0f});
    // The image view is made even without a path, so GetImageView is never null, but then it stays
    // out of the row and takes no space.
    if (!m_imagePath.empty())
        AddChild(m_image);
    AddChild(m_label);
}

ShapeMenuItem::~ShapeMenuItem() = default;

void ShapeMenuItem::didSet(ShapeMenuItemProperties::LabelFont)
{
    // The constructor applies the font once; this carries later changes of the property to the
    // label.
    m_label->SetFont(GetPropertyValue<ShapeMenuItemProperties::LabelFont>());
}

TypeItem::TypeItem(MVTag tag, const std::string& text, std::string imagePath)
    : ShapeMenuItem(tag, text, std::move(imagePath)), m_arrow(Glass::View::Make<Glass::Primitive::ImageView>(kChildFrame))
{
    m_arrow->SetImage(LoadImage(kLevelArrow));
    m_arrow->GetFlex().SetFlexShrink(0.0f);
    m_arrow->GetFlex().SetMargin(FlexEdge::Right, 10.0f);
    AddChild(m_arrow);
}

TypeItem::~TypeItem() = default;

FilterShapeItem::FilterShapeItem(MVTag tag, const std::string& text, std::string imagePath, int shape)
    : ShapeMenuItem(tag, text, std::move(imagePath)), m_shape(shape)
{
}

FilterShapeItem::~FilterShapeItem() = default;

} // namespace Rodedo
