/*
 * Builds the whole view tree in the constructor and afterwards only changes properties of views
 * that already exist. The pane stacks the header over the body in a column, and the header holds
 * two children: a group of icon and title, and the accessory container. The setters write straight
 * to the title, icon, header or body kept as members, so they need no particular order among
 * themselves. An owner adds its own controls through the accessory container and its content
 * through the body.
 */
#include "editor/targetlist/HeaderAndBodyPane.h"
#include "editor/targetlist/detail/ViewParts.h"

#include "glass/core/Flex.h"
#include "glass/core/HasProperties.h"
#include "glass/core/ViewProperties.h"
#include "glass/draw/Typeface.h"

#include <array>
#include <utility>

namespace RodedoUI {

namespace {

using Detail::kPlaceholder;
using Detail::Points;
namespace Flex = Glass::FlexItemProperties;
namespace Container = Glass::FlexContainerProperties;
namespace PaneLook = Glass::PaneProperties;
namespace LabelLook = Glass::LabelProperties;

const Glass::Color kFrameColour = Glass::Color::FromRGB(0x313A42, 1.0f);
const Glass::Color kTitleColour = Glass::Color::FromRGB(0xEBEBEB, 1.0f);

Glass::Typeface TitleTypeface(std::string path, float size)
{
    return Glass::Typeface(Glass::FontResource{std::move(path)}, size, Glass::FontWeight::Normal,
                           Glass::FontStyle::Normal);
}

} // namespace

HeaderAndBodyPane::HeaderAndBodyPane(MVTag tag, const Rect& frame)
    : Glass::Pane(tag, frame),
      m_accessories(Glass::View::Make<Glass::LayoutContainer>(kPlaceholder)),
      m_body(Glass::View::Make<Glass::Pane>(kPlaceholder)),
      m_title(Glass::View::Make<Glass::Label>(kPlaceholder)),
      m_icon(Glass::View::Make<Glass::ImageView>(kPlaceholder)),
      m_header(Glass::View::Make<Glass::Pane>(kPlaceholder))
{
    Glass::Pane& header = *m_header;
    // Keeps the bar at its 40 points when the pane is too short for its content.
    header.GetFlex().SetFlexShrink(0.0f);
    Glass::SetProperty<Flex::Height>(header, Points(40.0f));
    Glass::SetProperty<Flex::Width>(header, Glass::FlexFloat{100.0f, Glass::FlexUnit::Percent});
    Glass::SetProperty<PaneLook::BackgroundColor>(header, Glass::ColorOrGradient(kFrameColour));
    // Only two corners are rounded here; the body takes the other two with the opposite array, so
    // the seam between the two stays square.
    Glass::SetProperty<PaneLook::CornerRadius>(header, Glass::Private::Float4Dim(std::array<float, 4>{10.0f, 10.0f, 0.0f, 0.0f}));
    // With two children, the title group and the accessories, this puts one at each end and the
    // free width between them.
    Glass::SetProperty<Container::JustifyContent>(header, Glass::JustifyContent::SpaceBetween);
    Glass::SetProperty<Container::AlignItems>(header, Glass::FlexAlignment::Center);
    Glass::FlexEdgeValues padding;
    padding[Glass::FlexEdge::Horizontal] = Points(8.0f);
    padding[Glass::FlexEdge::Vertical] = Points(0.0f);
    Glass::SetProperty<Flex::Padding>(header, padding);

    auto titleGroup = Glass::View::Make<Glass::LayoutContainer>(kPlaceholder);
    titleGroup->AddChild(m_icon);
    titleGroup->AddChild(m_title);
    header.AddChild(titleGroup);
    header.AddChild(m_accessories);

    Glass::Pane& body = *m_body;
    Glass::SetProperty<PaneLook::BorderColor>(body, kFrameColour);
    Glass::SetProperty<PaneLook::BorderWidth>(body, 1.0f);
    Glass::SetProperty<PaneLook::CornerRadius>(body, Glass::Private::Float4Dim(std::array<float, 4>{0.0f, 0.0f, 10.0f, 10.0f}));
    Glass::SetProperty<Flex::FlexGrow>(body, 1.0f);
    // Up by one point, so the body's top border lies on the header's last row.
    body.GetFlex().SetMargin(Glass::FlexEdge::Top, -1.0f);
    // Makes up for the negative margin: the header ends at 40, the body starts at 39, and this
    // point puts the body's content back at 40.
    body.GetFlex().SetPadding(Glass::FlexEdge::Top, 1.0f);

    // A default that SetTitleFont replaces as a whole, path and size together.
    Glass::SetProperty<LabelLook::Font>(*m_title, TitleTypeface("UI/fonts/Roboto-Bold.ttf", 14.0f));
    Glass::SetProperty<LabelLook::TextColor>(*m_title, kTitleColour);

    Glass::SetProperty<Container::FlexDirection>(*this, Glass::FlexDirection::Column);
    // A column places its children in the order they are added, so the header has to go in first.
    AddChild(m_header);
    AddChild(m_body);
}

HeaderAndBodyPane::~HeaderAndBodyPane()
{
    m_header.reset();
    m_icon.reset();
    m_title.reset();
    m_body.reset();
    m_accessories.reset();
}

void HeaderAndBodyPane::SetTitle(std::string_view title)
{
    Glass::SetProperty<LabelLook::LabelText>(*m_title, std::string(title));
}

void HeaderAndBodyPane::SetTitleFont(std::string fontPath, float size)
{
    Glass::SetProperty<LabelLook::Font>(*m_title, TitleTypeface(std::move(fontPath), size));
}

void HeaderAndBodyPane::SetIcon(std::optional<Glass::Image> image)
{
    // Taken before the image is handed over, so the margin does not depend on a moved-from
    // optional.
    const bool shown = image.has_value();
    m_icon->SetImage(std::move(image));
    m_icon->GetFlex().SetMargin(Glass::FlexEdge::All, shown ? 6.0f : 0.0f);
}

void HeaderAndBodyPane::SetHeaderBackground(Glass::ColorOrGradient background)
{
    Glass::SetProperty<PaneLook::BackgroundColor>(*m_header, std::move(background));
}

// Changes the border alone. The header has the same colour from the constructor but keeps it here,
// so a caller who wants both to match also calls SetHeaderBackground.
void HeaderAndBodyPane::SetBodyBorderColor(Glass::Color colour)
{
    Glass::SetProperty<PaneLook::BorderColor>(*m_body, colour);
}

} // namespace RodedoUI
