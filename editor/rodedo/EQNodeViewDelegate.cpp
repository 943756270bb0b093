/*
 * Backs a node view with one EQNode per equalizer band and carries edits both ways between the
 * nodes and the band controllers. Nodes are stored by band number, while the view counts only
 * visible bands, so calls from the view first turn a node index into a band. Adding and deleting
 * do not create or destroy anything: a hidden band is shown, or a shown one hidden. Positions are
 * fractions of the node area, converted through the gain and frequency scales, so InitScales has
 * to run before nodes can be placed or inserted. Selection is kept in step with a weakly held
 * selection controller and reported to a callback.
 */
#include "editor/rodedo/EQNodeViewDelegate.h"

#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "editor/rodedo/SelectedBandsController.h"
#include "glass/plot/NodeView.h"

#include <algorithm>
#include <cmath>

namespace Rodedo {

namespace {

// The list must be in ascending order: a binary search can miss a value that is present in an
// unsorted one.
bool Contains(const std::vector<int>& sorted, int value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

// The node area, where positions are normalised and the scales' pixels count from.
Glass::View::Rect AreaOf(Glass::NodeView& view)
{
    return view.GetNodeArea();
}

// Callers test this before dividing a pixel position by the width or height, which are zero until
// the view has a size.
bool HasArea(const Glass::View::Rect& area)
{
    return area.size.width > 0.0f && area.size.height > 0.0f;
}

// A box of the node's hit size about its visible body, in the node view's coordinates.
Glass::View::Rect HitFrame(const EQNode& node)
{
    // The marker rectangle is in the node's own coordinates, so the frame's origin is added. With
    // the default metrics the hit size is 23 + 2 * 4 = 31: a frame at x = 100 with a 23 wide
    // marker at x = 10 gives 100 + 10 + 11.5 - 15.5 = 106.
    const Glass::View::Rect frame = node.GetFrame();
    const Glass::View::Rect marker = node.GetVisibleNodeRect();
    const float size = node.GetMetrics().HitSize();
    return Glass::View::Rect(frame.X() + marker.X() + marker.Width() / 2.0f - size / 2.0f,
                             frame.Y() + marker.Y() + marker.Height() / 2.0f - size / 2.0f, size, size);
}

} // namespace

// Makes the nodes for every band at once, hidden ones included, so a band keeps the same node
// however often it is hidden and shown. Each index below GetNumBands must yield a band controller,
// as the loop uses it without a null check.
EQNodeViewDelegate::EQNodeViewDelegate(std::shared_ptr<EQController> controller, DisplayOptions options,
                                       NodeFactory factory)
    : m_controller(std::move(controller)), m_selectionTracker(std::make_unique<Trackable>())
{
    // Without a controller there are no nodes, and the loops over m_nodes elsewhere then do
    // nothing.
    const int count = m_controller ? m_controller->GetNumBands() : 0;
    m_nodes.resize(static_cast<std::size_t>(count));
    for (int band = 0; band < count; ++band) {
        std::shared_ptr<EQNode> node = factory ? factory() : Glass::View::Make<EQNode>(Glass::View::Rect(0, 0, 20, 20));
        // A factory may decline a band by returning null; that band gets the standard node, so no
        // slot of m_nodes stays empty.
        if (!node)
            node = Glass::View::Make<EQNode>(Glass::View::Rect(0, 0, 20, 20));
        m_nodes[static_cast<std::size_t>(band)] = node;
        node->SetNodeSize(options.nodeSize);
        node->ShowLabel(options.hideLabels == 0);
        node->SetBandIndex(band);
        // A factory can hand over a node that is already selected. Nodes start unselected here;
        // GetNode later sets the state from the selection controller.
        if (node->IsSelected()) {
            node->ClearSelectedFlag();
            node->SetNeedsDisplay();
        }
        node->SetBandController(bandController(band));
        (void)Glass::SetProperty<EQNodeProperties::LabelFont>(*node, options.labelFont);
        // Showing or hiding a band anywhere shows or hides its node.
        if (Controller::BoolParam* visible = bandController(band)->GetVisibleValue())
            (void)visible->GetValueChangedSignal().Connect(m_trackable, [this](const bool&) { NodesChanged.Emit(); });
    }
}

EQNodeViewDelegate::~EQNodeViewDelegate() = default;

void EQNodeViewDelegate::InitScales(std::shared_ptr<UI::MagScale> magScale, std::shared_ptr<UI::FreqScale> freqScale)
{
    m_magScale = std::move(magScale);
    m_freqScale = std::move(freqScale);
    // The view is reached through band 0's node, which learns of it in wire. Until then a scale
    // change has nothing to lay out and is ignored.
    const auto relayout = [this] {
        if (m_nodes.empty())
            return;
        if (const std::shared_ptr<Glass::NodeView> view = m_nodes.front()->GetNodeView())
            view->SetNeedsLayout();
    };
    if (m_magScale)
        (void)m_magScale->RangeChanged().Connect(m_trackable, relayout);
    if (m_freqScale) {
        (void)m_freqScale->RangeChanged().Connect(m_trackable, relayout);
        (void)m_freqScale->Changed().Connect(m_trackable, relayout);
    }
}

// Passing an expired or empty pointer unbinds: the old tracker is gone, the new one gets no
// connection, and the nodes keep the selection they show.
void EQNodeViewDelegate::SetSelectedBandsController(std::weak_ptr<SelectedBandsController> selection)
{
    // The connection to the previous controller is bound to the old tracker, so replacing the
    // tracker drops that connection and leaves those on m_trackable alone.
    m_selectionTracker = std::make_unique<Trackable>();
    m_selection = std::move(selection);
    const std::shared_ptr<SelectedBandsController> live = m_selection.lock();
    if (!live)
        return;
    (void)live->BandSelectionChanged.Connect(*m_selectionTracker, [this](int band, bool selected) {
        const std::shared_ptr<EQNode> node = GetBandNode(band);
        if (!node)
            return;
        node->SetSelected(selected);
        if (!m_selectionChanged)
            return;
        // Locked afresh on each signal instead of capturing the strong pointer, which would make
        // the controller's own signal keep the controller alive.
        const std::shared_ptr<SelectedBandsController> shared = m_selection.lock();
        // The callback gets a band and its frame only when exactly one band is selected; none or
        // several are both reported as nullopt.
        if (shared && shared->GetSelectedBands().size() == 1) {
            const int only = shared->GetSelectedBands().front();
            m_selectionChanged(std::make_pair(only, frameOfBand(only)));
        } else {
            m_selectionChanged(std::nullopt);
        }
    });
}

void EQNodeViewDelegate::SetSelectionChangedCallback(SelectionChangedCallback callback)
{
    m_selectionChanged = std::move(callback);
}

void EQNodeViewDelegate::SetNodeDragCallback(NodeDragCallback callback)
{
    m_nodeDrag = std::move(callback);
}

EQBandController* EQNodeViewDelegate::bandController(int band) const
{
    return m_controller ? m_controller->GetBand(band) : nullptr;
}

// A band without a visibility parameter counts as shown. Such a band can therefore be neither
// deleted nor picked by FindFreeBand.
bool EQNodeViewDelegate::isVisible(int band) const
{
    const EQBandController* b = bandController(band);
    const Controller::BoolParam* visible = b ? b->GetVisibleValue() : nullptr;
    return b && (!visible || visible->GetValue());
}

// Walks the bands in order and counts the visible ones. With bands 0 to 3 and band 1 hidden, index
// 1 gives band 2 and index 3 gives nullopt.
std::optional<int> EQNodeViewDelegate::BandOfNodeIndex(unsigned index) const
{
    unsigned seen = 0;
    // The count rises only for visible bands, because the right side of && is not evaluated for a
    // hidden one.
    for (int band = 0; band < static_cast<int>(m_nodes.size()); ++band)
        if (isVisible(band) && seen++ == index)
            return band;
    return std::nullopt;
}

// The inverse of BandOfNodeIndex: the index is the number of visible bands before this one. With
// band 1 hidden, band 2 has index 1, and band 1 itself has none.
std::optional<unsigned> EQNodeViewDelegate::NodeIndexOfBand(int band) const
{
    if (band < 0 || band >= static_cast<int>(m_nodes.size()) || !isVisible(band))
        return std::nullopt;
    unsigned before = 0;
    for (int b = 0; b < band; ++b)
        before += isVisible(b) ? 1u : 0u;
    return before;
}

std::shared_ptr<EQNode> EQNodeViewDelegate::GetBandNode(int band) const
{
    if (band < 0 || band >= static_cast<int>(m_nodes.size()))
        return nullptr;
    return m_nodes[static_cast<std::size_t>(band)];
}

// Gives -1 for a node of another type. Callers look up the band controller with the result and
// give up if that is null.
int EQNodeViewDelegate::bandOf(Glass::Node& node) const
{
    const auto* eq = dynamic_cast<EQNode*>(&node);
    return eq ? eq->GetBandIndex() : -1;
}

void EQNodeViewDelegate::wire(EQNode& node, Glass::NodeView& view)
{
    // The view must be owned by a shared_ptr, since shared_from_this fails otherwise.
    node.SetNodeView(std::static_pointer_cast<Glass::NodeView>(view.shared_from_this()));
    node.SetDelegate(view.GetDelegate());
}

// Has to use the same visibility test as BandOfNodeIndex, so that each index below this count
// resolves to a band.
unsigned EQNodeViewDelegate::GetNumberOfNodes(Glass::NodeView&)
{
    unsigned count = 0;
    for (int band = 0; band < static_cast<int>(m_nodes.size()); ++band)
        count += isVisible(band) ? 1u : 0u;
    return count;
}

std::shared_ptr<Glass::Node> EQNodeViewDelegate::GetNode(Glass::NodeView& view, unsigned index)
{
    const std::optional<int> band = BandOfNodeIndex(index);
    if (!band)
        return nullptr;
    const std::shared_ptr<EQNode>& node = m_nodes[static_cast<std::size_t>(*band)];
    // Wiring is repeated on each request, so the node follows whichever view asked for it last.
    wire(*node, view);
    // With no live selection controller the node keeps its current selected state.
    if (const std::shared_ptr<SelectedBandsController> selection = m_selection.lock())
        node->SetSelected(Contains(selection->GetSelectedBands(), *band));
    return node;
}

EQNodeViewDelegate::Point EQNodeViewDelegate::GetNodePosition(Glass::NodeView& view, unsigned index)
{
    const std::optional<int> band = BandOfNodeIndex(index);
    const Rect area = AreaOf(view);
    if (!m_magScale || !m_freqScale || !band || !HasArea(area))
        return {0.0f, 0.0f};
    // A band with its gain disabled sits on the 0 dB row, whatever gain it still stores.
    const EQBandController& b = *bandController(*band);
    const float gain = b.IsGainDisabled() ? 0.0f : b.GetGain();
    // The scales answer in pixels of the node area: pixel 200 in an area 800 wide becomes 0.25.
    return {static_cast<float>(m_freqScale->HzToPixel(0, b.GetFrequency()).first) / area.size.width,
            static_cast<float>(m_magScale->DbToPixel(gain, false)) / area.size.height};
}

EQNodeViewDelegate::Point EQNodeViewDelegate::GetDefaultNodePosition(Glass::NodeView& view)
{
    const Rect area = AreaOf(view);
    if (!m_magScale || !HasArea(area))
        return {0.5f, 0.0f};
    return {0.5f, static_cast<float>(m_magScale->DbToPixel(0.0, false)) / area.size.height};
}

EQNodeViewDelegate::Rect EQNodeViewDelegate::GetNodeSelectionFrame(Glass::NodeView&, Glass::Node& node)
{
    const auto* eq = dynamic_cast<EQNode*>(&node);
    // The hit box is used because the node's frame also makes room for the Q handles and arrows.
    return eq ? HitFrame(*eq) : node.GetFrame();
}

EQNodeViewDelegate::Rect EQNodeViewDelegate::frameOfBand(int band) const
{
    const std::shared_ptr<EQNode> node = GetBandNode(band);
    return node ? HitFrame(*node) : Rect{};
}

// Reuses the first hidden band instead of making a new node. Gives nullopt, with nothing changed,
// when no band is free, a scale is unset or the area is empty.
std::optional<unsigned> EQNodeViewDelegate::InsertNode(Glass::NodeView& view, Point position)
{
    const std::optional<int> band = FindFreeBand();
    const Rect area = AreaOf(view);
    if (!band || !m_magScale || !m_freqScale || !HasArea(area))
        return std::nullopt;
    EQNode& node = *m_nodes[static_cast<std::size_t>(*band)];
    wire(node, view);
    node.SetBandIndex(*band);
    const double x = position.x * area.size.width;
    const double y = position.y * area.size.height;
    const auto frequency = static_cast<float>(m_freqScale->PixelToHz(0, x, false));
    // May be replaced by exactly 0 below, where both rows are cut to whole pixels: a click at y =
    // 150.7 with the 0 dB row at 150.2 compares 150 with 150 and gives a flat band.
    auto gain = static_cast<float>(m_magScale->PixelToDb(y, false));
    // A node made on the 0 dB row is flat, whatever the scale answers a little off that row.
    if (static_cast<int>(m_magScale->DbToPixel(0.0, false)) == static_cast<int>(y))
        gain = 0.0f;
    EQBandController& b = *bandController(*band);
    // Frequency and gain are written while the band is still hidden, so once it is shown its node
    // is already in the right place.
    b.SetFrequency(frequency);
    b.SetGain(gain);
    NodeWasAdded(node);
    b.SetEnabled(true);
    b.SetVisible(true);
    // Asked for only after SetVisible, as a hidden band has no node index.
    return NodeIndexOfBand(*band);
}

// Translates the view's node indices into band numbers, which do not shift when other bands are
// shown or hidden.
std::vector<int> EQNodeViewDelegate::selectedBands(Glass::NodeView& view) const
{
    std::vector<int> bands;
    for (const int index : view.GetSelectedNodeIndices())
        if (const std::shared_ptr<Glass::Node> node = view.GetNode(index))
            if (const auto* eq = dynamic_cast<EQNode*>(node.get()))
                bands.push_back(eq->GetBandIndex());
    return bands;
}

void EQNodeViewDelegate::syncSelectionController(Glass::NodeView& view)
{
    if (const std::shared_ptr<SelectedBandsController> selection = m_selection.lock())
        selection->SetSelectedBands(selectedBands(view));
}

void EQNodeViewDelegate::reportSelection(Glass::NodeView& view)
{
    if (!m_selectionChanged)
        return;
    const std::vector<int> bands = selectedBands(view);
    if (bands.size() == 1)
        m_selectionChanged(std::make_pair(bands.front(), frameOfBand(bands.front())));
    else
        m_selectionChanged(std::nullopt);
}

// Hides and disables the band; its node stays in m_nodes for reuse by InsertNode. Returns false,
// changing nothing, if the band has no visibility parameter or is already hidden.
bool EQNodeViewDelegate::DeleteNode(Glass::NodeView& view, Glass::Node& node)
{
    const int band = bandOf(node);
    EQBandController* b = bandController(band);
    const Controller::BoolParam* visible = b ? b->GetVisibleValue() : nullptr;
    if (!visible || !visible->GetValue())
        return false;
    // Holds the node until the end of the call, since the reload may make the view let go of it
    // while the caller still has only a reference.
    const std::shared_ptr<Glass::View> keep = node.shared_from_this();
    // The flag is cleared before the two calls below, which read the selection back from the view
    // and pass it on.
    if (node.IsSelected()) {
        node.ClearSelectedFlag();
        node.SetNeedsDisplay();
    }
    reportSelection(view);
    syncSelectionController(view);
    b->SetEnabled(false);
    b->SetVisible(false);
    view.ReloadNodes();
    return true;
}

void EQNodeViewDelegate::RemoveSelectedNode(Glass::NodeView& view)
{
    const std::vector<int> selected = view.GetSelectedNodeIndices();
    // Does nothing for an empty or a multiple selection; RemoveSelectedNodes handles several.
    if (selected.size() != 1)
        return;
    if (const std::shared_ptr<Glass::Node> node = GetNode(view, static_cast<unsigned>(selected.front())))
        DeleteNode(view, *node);
}

void EQNodeViewDelegate::RemoveSelectedNodes(Glass::NodeView& view)
{
    // By band, taken before the first removal: a refused node stays selected and would otherwise
    // be offered again for ever.
    for (const int band : selectedBands(view))
        if (const std::shared_ptr<EQNode> node = GetBandNode(band))
            DeleteNode(view, *node);
}

// Opens the parameter grabs that span the whole drag and are released in DidEndMovingNode.
// Returning false refuses the move, which happens when the band has neither a gain nor a frequency
// parameter to change.
bool EQNodeViewDelegate::WillBeginMovingNode(Glass::NodeView&, Glass::Node& node)
{
    const int band = bandOf(node);
    EQBandController* b = bandController(band);
    if (!b)
        return false;
    const EQBandControllerOptions& o = b->GetOptions();
    if (!o.gain && !o.frequency)
        return false;
    Gestures& gestures = m_gestures[band];
    // A grab already held for this band is kept, so a repeated begin does not take a second one.
    if (o.gain && !gestures.gain)
        gestures.gain = o.gain->Grab();
    if (o.frequency && !gestures.frequency)
        gestures.frequency = o.frequency->Grab();
    if (m_nodeDrag)
        m_nodeDrag(band, NodeDragMode::Begin);
    return true;
}

// Does more than constrain: it writes the dragged position to the band, then returns the position
// of the values the band reports back. If the band limits a gain of 20 dB to 18, the node stops at
// the 18 dB row.
EQNodeViewDelegate::Point EQNodeViewDelegate::ConstrainNodePosition(Glass::NodeView& view, Glass::Node& node,
                                                                  Point position)
{
    EQBandController* b = bandController(bandOf(node));
    const Rect area = AreaOf(view);
    if (!b || !m_magScale || !m_freqScale || !HasArea(area))
        return position;
    const auto gain = static_cast<float>(m_magScale->PixelToDb(position.y * area.size.height, false));
    const auto frequency = static_cast<float>(m_freqScale->PixelToHz(0, position.x * area.size.width, false));
    const EQBandControllerOptions& o = b->GetOptions();
    const bool gainDisabled = b->IsGainDisabled();
    if (!gainDisabled)
        b->SetGain(gain);
    // When gain is disabled the vertical part of the drag is not written, and with a gain
    // parameter present the node is held on the 0 dB row.
    const float shownGain = gainDisabled && o.gain ? 0.0f : b->GetGain();
    if (o.frequency)
        b->SetFrequency(frequency);
    return {static_cast<float>(m_freqScale->HzToPixel(0, b->GetFrequency()).first) / area.size.width,
            static_cast<float>(m_magScale->DbToPixel(shownGain, false)) / area.size.height};
}

void EQNodeViewDelegate::NodeDidMove(Glass::NodeView& view, Glass::Node&)
{
    reportSelection(view);
}

void EQNodeViewDelegate::DidEndMovingNode(Glass::NodeView&, Glass::Node& node)
{
    const int band = bandOf(node);
    const auto open = m_gestures.find(band);
    // A node the delegate did not let move had no drag to end.
    if (open == m_gestures.end())
        return;
    // The entry is taken out of the map before the grabs are released, so code reacting to the
    // release finds no open gesture for this band. The End callback comes last, after both
    // releases.
    Gestures gestures = std::move(open->second);
    m_gestures.erase(open);
    gestures.gain.reset();
    gestures.frequency.reset();
    if (m_nodeDrag)
        m_nodeDrag(band, NodeDragMode::End);
}

void EQNodeViewDelegate::DidSelectNode(Glass::NodeView& view, unsigned)
{
    reportSelection(view);
    syncSelectionController(view);
}

void EQNodeViewDelegate::DidDeselectNode(Glass::NodeView& view, unsigned)
{
    reportSelection(view);
    syncSelectionController(view);
}

// Layout can move the selected node, so its frame is reported again even though the selection is
// the same.
void EQNodeViewDelegate::DidLayoutNodes(Glass::NodeView& view)
{
    reportSelection(view);
}

// True while at least one band is hidden: with 8 bands, 7 visible allows one more and 8 visible
// none.
bool EQNodeViewDelegate::CanAddNode()
{
    unsigned visible = 0;
    for (int band = 0; band < static_cast<int>(m_nodes.size()); ++band)
        visible += isVisible(band) ? 1u : 0u;
    return visible < m_nodes.size();
}

// Does nothing here. InsertNode calls it after setting frequency and gain but before the band is
// enabled and shown.
void EQNodeViewDelegate::NodeWasAdded(EQNode&) {}

// Picks the lowest-numbered hidden band, so a deleted band's slot can be taken again by the next
// insertion.
std::optional<int> EQNodeViewDelegate::FindFreeBand()
{
    for (int band = 0; band < static_cast<int>(m_nodes.size()); ++band) {
        const Controller::BoolParam* visible = bandController(band)->GetVisibleValue();
        if (visible && !visible->GetValue())
            return band;
    }
    return std::nullopt;
}

} // namespace Rodedo
