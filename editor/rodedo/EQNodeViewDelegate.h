#pragma once

#include "controller/Param.h"
#include "controller/Trackable.h"
#include "glass/draw/Typeface.h"
#include "glass/plot/NodeViewDelegate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace UI {
class FreqScale;
class MagScale;
} // namespace UI

// The node-view delegate that makes a node view an equalizer editor: one node per visible band,
// placed at the band's frequency (across) and gain (down) on the display's scales. Dragging writes
// both into the band inside one parameter gesture each for the whole drag; adding a node switches
// on the first free band, removing one switches its band off; the node selection and a shared band
// selection follow each other. Node indices count visible bands only; band indices count all.
// UI thread only.
namespace Rodedo {

class EQBandController;
class EQController;
class EQNode;
class SelectedBandsController;

struct DisplayOptions {
    // Nonzero: every node's number label is detached from it.
    std::int32_t hideLabels = 0;
    Glass::Typeface labelFont;
    float nodeSize = 20.0f;
};

class EQNodeViewDelegate : public Glass::NodeViewDelegate {
public:
    enum class NodeDragMode { Begin = 0, End = 1 };
    // The single selected band with its node's frame (node-view coordinates), or nothing.
    using SelectionChangedCallback = std::function<void(std::optional<std::pair<int, Rect>>)>;
    using NodeDragCallback = std::function<void(int band, NodeDragMode mode)>;
    using NodeFactory = std::function<std::shared_ptr<EQNode>()>;

    // Makes one node per band now; an empty factory makes plain EQ nodes. The band list is read
    // once and must not change.
    EQNodeViewDelegate(std::shared_ptr<EQController> controller, DisplayOptions options, NodeFactory factory = {});
    ~EQNodeViewDelegate() override;

    // Until both are given every node sits at (0, 0), and nodes can be neither made nor moved.
    void InitScales(std::shared_ptr<UI::MagScale> magScale, std::shared_ptr<UI::FreqScale> freqScale);
    void SetSelectedBandsController(std::weak_ptr<SelectedBandsController> selection);
    void SetSelectionChangedCallback(SelectionChangedCallback callback);
    void SetNodeDragCallback(NodeDragCallback callback);

    // Only when exactly one node is selected.
    void RemoveSelectedNode(Glass::NodeView& view);
    // Every selected node whose band can go; a node that is refused stays selected.
    void RemoveSelectedNodes(Glass::NodeView& view);

    unsigned GetNumberOfNodes(Glass::NodeView& view) override;
    std::shared_ptr<Glass::Node> GetNode(Glass::NodeView& view, unsigned index) override;
    Point GetNodePosition(Glass::NodeView& view, unsigned index) override;
    // Across the middle, on the 0 dB row.
    Point GetDefaultNodePosition(Glass::NodeView& view) override;
    // A box of the node's hit size about its visible body.
    Rect GetNodeSelectionFrame(Glass::NodeView& view, Glass::Node& node) override;
    std::optional<unsigned> InsertNode(Glass::NodeView& view, Point position) override;
    bool DeleteNode(Glass::NodeView& view, Glass::Node& node) override;
    // Opens the gestures; false for a band with neither a gain nor a frequency parameter.
    bool WillBeginMovingNode(Glass::NodeView& view, Glass::Node& node) override;
    // Writes gain, then frequency, and answers where the clamped values put the node.
    Point ConstrainNodePosition(Glass::NodeView& view, Glass::Node& node, Point position) override;
    void NodeDidMove(Glass::NodeView& view, Glass::Node& node) override;
    void DidEndMovingNode(Glass::NodeView& view, Glass::Node& node) override;
    void DidSelectNode(Glass::NodeView& view, unsigned index) override;
    void DidDeselectNode(Glass::NodeView& view, unsigned index) override;
    void DidLayoutNodes(Glass::NodeView& view) override;

    // While fewer bands are visible than exist.
    virtual bool CanAddNode();
    // After InsertNode placed the band, before it is switched on; nothing here.
    virtual void NodeWasAdded(EQNode& node);
    // The first band whose Visible value reads false; a band without one is never free.
    virtual std::optional<int> FindFreeBand();

    // The band of a node index, and back; empty outside what exists.
    std::optional<int> BandOfNodeIndex(unsigned index) const;
    std::optional<unsigned> NodeIndexOfBand(int band) const;
    // The node of a band (every band keeps one, shown or not).
    std::shared_ptr<EQNode> GetBandNode(int band) const;

private:
    struct Gestures {
        std::shared_ptr<Controller::GrabbedParamHandle<float>> gain;
        std::shared_ptr<Controller::GrabbedParamHandle<float>> frequency;
    };

    // Null outside the band list (and without a controller).
    EQBandController* bandController(int band) const;
    bool isVisible(int band) const;
    int bandOf(Glass::Node& node) const;
    void wire(EQNode& node, Glass::NodeView& view);
    Rect frameOfBand(int band) const;
    void reportSelection(Glass::NodeView& view);
    void syncSelectionController(Glass::NodeView& view);
    std::vector<int> selectedBands(Glass::NodeView& view) const;

    std::vector<std::shared_ptr<EQNode>> m_nodes;
    std::shared_ptr<EQController> m_controller;
    std::shared_ptr<UI::MagScale> m_magScale;
    std::shared_ptr<UI::FreqScale> m_freqScale;
    // Open gestures by band, one pair per node being dragged.
    std::map<int, Gestures> m_gestures;
    Trackable m_trackable;
    SelectionChangedCallback m_selectionChanged;
    NodeDragCallback m_nodeDrag;
    std::weak_ptr<SelectedBandsController> m_selection;
    // Connections to the shared selection, replaced with it.
    std::unique_ptr<Trackable> m_selectionTracker;
};

} // namespace Rodedo
