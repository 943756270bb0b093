/*
 * Gives the nodes of one control set the look of the EQ display. The base delegate supplies each
 * node, GetNode has restyle dress it before handing it on, and restyle leaves the fading colours
 * to ApplyColors, which the display also calls on the nodes it already has. SetFade only stores
 * the factor, so it has to come before ApplyColors for the new strength to show.
 */
#include "editor/eq/EqualizerNodeViewDelegate.h"

#include "editor/eq/DefaultTypeface.h"
#include "editor/eq/EqualizerViewDelegate.h"
#include "editor/rodedo/EQNode.h"
#include "glass/draw/Image.h"

#include <utility>

namespace {

namespace NP = Rodedo::EQNodeProperties;

constexpr Glass::Color kDisabled{0.6471f, 0.6745f, 0.6980f, 1.0f};
constexpr Glass::Color kInactive{0.0627f, 0.0784f, 0.1020f, 1.0f};

// Starting options for the base delegate. The node size of 20 lasts only until restyle puts
// kNodeSize, 12, on the node.
Rodedo::DisplayOptions DisplayOptions()
{
    Rodedo::DisplayOptions options;
    options.hideLabels = 0;
    options.labelFont = UI::MakeDefaultTypeface(12.0f);
    options.nodeSize = 20.0f;
    return options;
}

std::optional<Glass::Image> ArchiveImage(const char* path)
{
    return Glass::Image::MakeOptional(Glass::Resource::Path{path}, Glass::ImageLoadMode::Lazy);
}

} // namespace

// The base is initialised before the members, so it receives the equalizer pointer while that is
// still filled; only afterwards is it moved into m_equalizer.
EqualizerNodeViewDelegate::EqualizerNodeViewDelegate(std::shared_ptr<Rodedo::EQController> equalizer,
                                                     std::shared_ptr<UI::EqualizerViewDelegate> displayDelegate,
                                                     Controller::BandSoloControllers bandSolo,
                                                     bool bandSoloSupported, BandColorFunction bandColor,
                                                     std::optional<Glass::Color> selectedTextColor)
    : Rodedo::EQNodeViewDelegate(equalizer, DisplayOptions()), m_equalizer(std::move(equalizer)),
      m_displayDelegate(std::move(displayDelegate)), m_bandSolo(bandSolo), m_bandSoloSupported(bandSoloSupported),
      m_bandColor(std::move(bandColor)), m_selectedTextColor(selectedTextColor)
{
}

EqualizerNodeViewDelegate::~EqualizerNodeViewDelegate() = default;

std::shared_ptr<Glass::Node> EqualizerNodeViewDelegate::GetNode(Glass::NodeView& view, unsigned index)
{
    // A null node, or one that is not an EQNode, goes back just as the base returned it.
    std::shared_ptr<Glass::Node> node = Rodedo::EQNodeViewDelegate::GetNode(view, index);
    if (auto* eq = dynamic_cast<Rodedo::EQNode*>(node.get()))
        restyle(*eq);
    return node;
}

void EqualizerNodeViewDelegate::ApplyColors(Rodedo::EQNode& node) const
{
    // The fade scales the band colour's own alpha: 0.5 at a fade of 0.4 becomes 0.2. kDisabled is
    // opaque, so there the fade itself serves as the alpha.
    Glass::Color enabled = m_bandColor ? m_bandColor(node.GetBandIndex()) : NP::kLight;
    enabled.alpha *= m_fade;
    (void)Glass::SetProperty<NP::EnabledColor>(node, enabled);
    (void)Glass::SetProperty<NP::DisabledColor>(node, Glass::Color{kDisabled.red, kDisabled.green, kDisabled.blue, m_fade});
}

void EqualizerNodeViewDelegate::restyle(Rodedo::EQNode& node) const
{
    // The display's nodes keep their frequency on a reset.
    node.DisableFrequencyReset();
    if (m_bandSoloSupported)
        node.SetBandSoloParameters(Rodedo::EQNodeBandSoloParameters{m_bandSolo.enable, m_bandSolo.bandIndex});
    ApplyColors(node);
    (void)Glass::SetProperty<NP::InactiveColor>(node, kInactive);
    (void)Glass::SetProperty<NP::SelectedTextColor>(node, m_selectedTextColor);
    node.SetNodeSize(kNodeSize);
    (void)Glass::SetProperty<NP::UpActiveImage>(node, ArchiveImage("UI/png/modules/eq/dynamic/up-active.png"));
    (void)Glass::SetProperty<NP::DownActiveImage>(node, ArchiveImage("UI/png/modules/eq/dynamic/down-active.png"));
    (void)Glass::SetProperty<NP::DrawDynamicArrows>(node, true);
    node.SetNodeSize(kNodeSize);
    node.ShowLabel(false);
}

void EqualizerNodeViewDelegate::NodeWasAdded(Rodedo::EQNode& node)
{
    if (m_displayDelegate)
        m_displayDelegate->NodeAdded(m_equalizer, node.GetBandIndex());
}
