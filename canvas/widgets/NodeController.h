#pragma once

#include "controller/FloatParam.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "controller/ValueRange.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

// Ties the nodes of a two-dimensional control (for the XY pad: node 0 its x pixel, node 1 its y)
// to float parameters, linearly or logarithmically, optionally inverted. Setting a node value sets
// its parameter with the node's own connection blocked; a parameter change from elsewhere moves the
// node. Every node value set is reported on NodeChanged (index, value). An index at or past the node
// count changes nothing and reads neutral values. A parameter destroyed while bound leaves its node
// unbound. UI thread only; nothing locks.
class NodeController : public Trackable {
public:
    enum ScaleMode : std::int32_t { Linear = 0, Logarithmic = 1 };
    struct Node {
        Controller::FloatParam* controller = nullptr;
        Connection connection;
        Connection destroyed;
        bool inverted = false;
        std::shared_ptr<Controller::GrabbedParamHandle<float>> gesture;
        // A gesture whose parameter went; its handle noticed and stays inert until dropped.
        std::shared_ptr<Controller::GrabbedParamHandle<float>> orphanedGesture;
        // Node values at the parameter's minimum and maximum.
        value_range<float> range;
        float value = 0.0f;
        std::int32_t scaleMode = Linear;
    };

    explicit NodeController(unsigned nodeCount);
    ~NodeController();
    NodeController(const NodeController&) = delete;
    NodeController& operator=(const NodeController&) = delete;

    void SetControllerAndRange(unsigned index, Controller::FloatParam* controller, value_range<float> range);
    void SetController(unsigned index, Controller::FloatParam* controller);
    Controller::FloatParam* GetController(unsigned index) const;
    void SetRange(unsigned index, value_range<float> range);
    value_range<float> GetRange(unsigned index) const;
    void SetInverted(unsigned index, bool inverted);
    bool IsInverted(unsigned index) const;
    void SetScaleMode(unsigned index, std::int32_t mode);
    std::int32_t GetScaleMode(unsigned index) const;
    void SetValue(unsigned index, float value, bool fromParameter);
    float GetValue(unsigned index) const;
    unsigned GetNodeCount() const { return static_cast<unsigned>(m_nodes.size()); }

    void BeginGestures();
    void EndGestures();
    void ResetToDefaults();

    Signal<unsigned int, float> NodeChanged;

private:
    Node* Find(unsigned index);
    const Node* Find(unsigned index) const;
    void rebindController(unsigned index);
    void updateFromController(unsigned index);
    void OnControllerDestroyed(unsigned index);

    std::vector<Node> m_nodes;
};

} // namespace UI
