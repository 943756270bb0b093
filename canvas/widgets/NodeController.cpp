/*
 * Keeps a fixed set of nodes in step with float parameters, mapping between a node's range and its
 * parameter's range, linearly or logarithmically and optionally inverted. SetValue maps a node
 * value to the parameter; the parameter's change signal runs updateFromController, which maps back
 * and passes the result to SetValue with fromParameter set, so that it is stored and announced but
 * not written again. Both directions end in NodeChanged. Gesture handles are taken by
 * BeginGestures and released by EndGestures or the destructor.
 */
#include "canvas/widgets/NodeController.h"

#include <cmath>

namespace UI {

namespace {

// Zero gives a huge finite negative instead of minus infinity. A parameter range of 0 to 0 would
// otherwise make the log span infinity minus infinity, which is NaN.
float Log10Guarded(float z) { return (z > -1e-36f && z < 1e-36f) ? -1e35f : std::log10(z); }

// The positive range the logarithmic mapping runs on: a range reaching zero or below is shifted up
// so that its minimum becomes a tenth of its span.
value_range<float> PositiveRange(value_range<float> r)
{
    if (r.min > 0.0f)
        return r;
    // The span is preserved: -10 to 10 gets d = 12 and becomes 2 to 22.
    const float d = (r.max - r.min) / 10.0f - r.min;
    return {(r.max - r.min) / 10.0f, r.max + d};
}

// Unlike std::clamp this is defined for lo > hi, where the result is one of the bounds: with lo 5
// and hi 2, 3 gives 5 and 7 gives 2.
float ClampLowFirst(float v, float lo, float hi)
{
    if (lo > v)
        return lo;
    return v > hi ? hi : v;
}

} // namespace

NodeController::NodeController(unsigned nodeCount) : m_nodes(nodeCount) {}

NodeController::~NodeController()
{
    // Connections go before the gestures, so nothing that releasing a handle sets off can call
    // back into nodes being torn down.
    for (Node& node : m_nodes) {
        node.connection.Disconnect();
        node.destroyed.Disconnect();
        node.gesture.reset();
        node.orphanedGesture.reset();
    }
}

// The bounds check behind the public methods: an unknown index makes setters do nothing and
// getters return a default. The methods that index m_nodes directly rely on it having passed.
NodeController::Node* NodeController::Find(unsigned index)
{
    return index < m_nodes.size() ? &m_nodes[index] : nullptr;
}

const NodeController::Node* NodeController::Find(unsigned index) const
{
    return index < m_nodes.size() ? &m_nodes[index] : nullptr;
}

void NodeController::SetControllerAndRange(unsigned index, Controller::FloatParam* controller,
                                           value_range<float> range)
{
    Node* node = Find(index);
    if (!node)
        return;
    node->range = range;
    // Runs while the previous parameter is still attached, so if the new one is null the node
    // keeps the old parameter's value expressed in the new range. Replacing one parameter by
    // another therefore emits NodeChanged twice.
    updateFromController(index);
    node->controller = controller;
    rebindController(index);
}

void NodeController::SetController(unsigned index, Controller::FloatParam* controller)
{
    Node* node = Find(index);
    if (!node)
        return;
    node->controller = controller;
    rebindController(index);
}

Controller::FloatParam* NodeController::GetController(unsigned index) const
{
    const Node* node = Find(index);
    return node ? node->controller : nullptr;
}

void NodeController::SetRange(unsigned index, value_range<float> range)
{
    if (Node* node = Find(index)) {
        node->range = range;
        updateFromController(index);
    }
}

value_range<float> NodeController::GetRange(unsigned index) const
{
    const Node* node = Find(index);
    return node ? node->range : value_range<float>{};
}

void NodeController::SetInverted(unsigned index, bool inverted)
{
    if (Node* node = Find(index)) {
        node->inverted = inverted;
        updateFromController(index);
    }
}

bool NodeController::IsInverted(unsigned index) const
{
    const Node* node = Find(index);
    return node && node->inverted;
}

void NodeController::SetScaleMode(unsigned index, std::int32_t mode)
{
    if (Node* node = Find(index)) {
        node->scaleMode = mode;
        updateFromController(index);
    }
}

std::int32_t NodeController::GetScaleMode(unsigned index) const
{
    const Node* node = Find(index);
    return node ? node->scaleMode : Linear;
}

float NodeController::GetValue(unsigned index) const
{
    const Node* node = Find(index);
    return node ? node->value : 0.0f;
}

void NodeController::rebindController(unsigned index)
{
    Node& node = m_nodes[index];
    // Dropped before the null test, so detaching also stops the old parameter's signals; the node
    // then keeps its last value.
    node.connection.Disconnect();
    node.destroyed.Disconnect();
    if (!node.controller)
        return;
    updateFromController(index);
    const Trackable& self = *this;
    node.connection =
        node.controller->GetValueChangedSignal().Connect(self, [this, index](const float&) { updateFromController(index); });
    node.destroyed =
        node.controller->DestroyedSignal().Connect(self, [this, index] { OnControllerDestroyed(index); });
}

void NodeController::OnControllerDestroyed(unsigned index)
{
    Node& node = m_nodes[index];
    // The gesture's handle sees the destruction after this slot and must not end it on a
    // parameter that is half gone.
    node.orphanedGesture = std::move(node.gesture);
    node.controller = nullptr;
    node.connection.Disconnect();
    node.destroyed.Disconnect();
}

void NodeController::SetValue(unsigned index, float value, bool fromParameter)
{
    Node* node = Find(index);
    if (!node)
        return;
    const float a = node->range.min, b = node->range.max;
    const float v = ClampLowFirst(value, a, b);
    node->value = v;
    if (node->controller) {
        const value_range<float> r = node->controller->GetValueRange();
        float p = 0.0f;
        if (node->scaleMode == Linear) {
            p = a == b ? r.min : (v - a) / (b - a) * (r.max - r.min) + r.min;
        } else if (node->scaleMode == Logarithmic) {
            const value_range<float> s = PositiveRange(r);
            const float l0 = Log10Guarded(s.min), l1 = Log10Guarded(s.max);
            const float t = a == b ? l0 : (v - a) / (b - a) * (l1 - l0) + l0;
            // Interpolates the exponent: for node range 0 to 1 and parameter range 1 to 100, 0.5
            // gives t = 1, q = 10 and p = 10. The next line undoes the shift of PositiveRange.
            const float q = std::pow(10.0f, t);
            p = s.min == s.max ? r.min : (q - s.min) / (s.max - s.min) * (r.max - r.min) + r.min;
        }
        p = ClampLowFirst(p, r.min, r.max);
        // Mirrors within the parameter's range: in 0 to 10, 3 becomes 7.
        if (node->inverted)
            p = r.max - p + r.min;
        if (!fromParameter) {
            // Mutes only this node's own slot during the write; otherwise the change would come
            // back through updateFromController and emit NodeChanged a second time.
            ConnectionBlock block(&node->connection, true);
            node->controller->SetValue(p);
        }
    }
    // Emitted after the parameter is written, so listeners reading it see the new value. It fires
    // without a parameter too, and when the value is unchanged.
    NodeChanged.Emit(index, v);
}

void NodeController::updateFromController(unsigned index)
{
    Node& node = m_nodes[index];
    if (!node.controller)
        return;
    const float a = node.range.min, b = node.range.max;
    const value_range<float> r = node.controller->GetValueRange();
    const float x = ClampLowFirst(node.controller->GetValue(), r.min, r.max);
    float v = 0.0f;
    if (node.scaleMode == Linear) {
        v = r.min == r.max ? a : (x - r.min) / (r.max - r.min) * (b - a) + a;
    } else if (node.scaleMode == Logarithmic) {
        const value_range<float> s = PositiveRange(r);
        const float l0 = Log10Guarded(s.min), l1 = Log10Guarded(s.max);
        const float y = r.min == r.max ? s.min : (x - r.min) / (r.max - r.min) * (s.max - s.min) + s.min;
        // The inverse of SetValue's mapping: parameter value 10 in 1 to 100 gives 0.5 in a node
        // range of 0 to 1. An empty parameter range falls back to the node's minimum rather than
        // dividing by zero.
        v = l0 == l1 ? a : (Log10Guarded(y) - l0) / (l1 - l0) * (b - a) + a;
    }
    if (node.inverted)
        v = b - v + a;
    SetValue(index, v, true);
}

void NodeController::BeginGestures()
{
    for (Node& node : m_nodes)
        if (node.controller)
            node.gesture = node.controller->Grab();
}

void NodeController::EndGestures()
{
    for (Node& node : m_nodes) {
        node.gesture.reset();
        node.orphanedGesture.reset();
    }
}

void NodeController::ResetToDefaults()
{
    // The write is not muted here, unlike in SetValue: the node picks up the default through its
    // value-changed connection.
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (Controller::FloatParam* p = m_nodes[i].controller)
            p->ResetToDefault();
}

} // namespace UI
