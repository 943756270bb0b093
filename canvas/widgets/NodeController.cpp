#include "canvas/widgets/NodeController.h"

#include <cmath>

namespace UI {

namespace {

float Log10Guarded(float u) { return std::fabs(u) < 1e-36f ? -1e35f : std::log10(u); }

// The shifted, positive range the logarithmic mapping runs on.
void LogBounds(float rmin, float rmax, float& b0, float& b1)
{
    if (rmin > 0.0f) {
        b0 = rmin;
        b1 = rmax;
        return;
    }
    const float d = (rmax - rmin) / 10.0f - rmin;
    b0 = rmin + d;
    b1 = rmax + d;
}

} // namespace

NodeController::NodeController(unsigned axes) : m_axes(axes) {}

NodeController::~NodeController()
{
    for (Axis& axis : m_axes) {
        axis.connection.Disconnect();
        axis.destroyed.Disconnect();
        axis.gesture.reset();
        axis.orphanedGesture.reset();
    }
}

void NodeController::setController(unsigned axis, Controller::FloatParam* controller, PixelRange range)
{
    Axis& a = m_axes.at(axis);
    a.pixelRange = range;
    updateFromController(axis);
    a.controller = controller;
    rebindController(axis);
}

void NodeController::setController(unsigned axis, Controller::FloatParam* controller)
{
    m_axes.at(axis).controller = controller;
    rebindController(axis);
}

void NodeController::rebindController(unsigned axis)
{
    Axis& a = m_axes.at(axis);
    a.connection.Disconnect();
    a.destroyed.Disconnect();
    if (!a.controller)
        return;
    updateFromController(axis);
    a.connection = a.controller->GetValueChangedSignal().Connect(
        static_cast<const Trackable&>(*this), [this, axis](const float&) { updateFromController(axis); });
    a.destroyed = a.controller->DestroyedSignal().Connect(static_cast<const Trackable&>(*this),
                                                          [this, axis] { OnControllerDestroyed(axis); });
}

void NodeController::OnControllerDestroyed(unsigned axis)
{
    Axis& a = m_axes.at(axis);
    // The gesture's handle sees the destruction after this slot and must not end it on a
    // parameter that is half gone.
    a.orphanedGesture = std::move(a.gesture);
    a.controller = nullptr;
    a.connection.Disconnect();
    a.destroyed.Disconnect();
}

void NodeController::setPixelRange(unsigned axis, PixelRange range)
{
    m_axes.at(axis).pixelRange = range;
    updateFromController(axis);
}

void NodeController::setInverted(unsigned axis, bool inverted)
{
    m_axes.at(axis).inverted = inverted;
    updateFromController(axis);
}

void NodeController::setMappingMode(unsigned axis, MappingMode mode)
{
    m_axes.at(axis).mappingMode = mode;
    updateFromController(axis);
}

void NodeController::setPosition(unsigned axis, float pixel, bool silent)
{
    Axis& a = m_axes.at(axis);
    const float pmin = a.pixelRange.minimum, pmax = a.pixelRange.maximum;
    float p = pixel;
    if (p < pmin)
        p = pmin;
    else if (p > pmax)
        p = pmax;
    a.position = p;
    if (a.controller) {
        const value_range<float> r = a.controller->GetValueRange();
        float v = 0.0f;
        if (a.mappingMode == Linear) {
            v = pmin == pmax ? r.min : r.min + (p - pmin) / (pmax - pmin) * (r.max - r.min);
        } else if (a.mappingMode == Logarithmic) {
            float b0 = 0.0f, b1 = 0.0f;
            LogBounds(r.min, r.max, b0, b1);
            const float l0 = std::log10(b0), l1 = std::log10(b1);
            const float l = pmin == pmax ? l0 : l0 + (p - pmin) / (pmax - pmin) * (l1 - l0);
            const float u = std::pow(10.0f, l);
            v = b0 == b1 ? r.min : r.min + (u - b0) / (b1 - b0) * (r.max - r.min);
        }
        if (v < r.min)
            v = r.min;
        else if (v > r.max)
            v = r.max;
        if (a.inverted)
            v = r.max - v + r.min;
        if (!silent) {
            ConnectionBlock block(&a.connection, true);
            a.controller->SetValue(v);
        }
    }
    PositionSignal.Emit(axis, p);
}

void NodeController::updateFromController(unsigned axis)
{
    Axis& a = m_axes.at(axis);
    if (!a.controller)
        return;
    const float pmin = a.pixelRange.minimum, pmax = a.pixelRange.maximum;
    const value_range<float> r = a.controller->GetValueRange();
    float v = a.controller->GetValue();
    float position = 0.0f;
    if (a.mappingMode == Linear) {
        if (v < r.min)
            v = r.min;
        else if (v > r.max)
            v = r.max;
        position = r.min == r.max ? pmin : pmin + (v - r.min) / (r.max - r.min) * (pmax - pmin);
    } else if (a.mappingMode == Logarithmic) {
        float b0 = 0.0f, b1 = 0.0f;
        LogBounds(r.min, r.max, b0, b1);
        const float u = r.min == r.max ? b0 : b0 + (v - r.min) / (r.max - r.min) * (b1 - b0);
        const float l = Log10Guarded(u);
        const float l0 = std::log10(b0), l1 = std::log10(b1);
        position = l0 == l1 ? pmin : pmin + (l - l0) / (l1 - l0) * (pmax - pmin);
    }
    if (a.inverted)
        position = pmax - position + pmin;
    setPosition(axis, position, true);
}

void NodeController::beginGesture()
{
    for (Axis& a : m_axes)
        if (a.controller)
            a.gesture = a.controller->Grab();
}

void NodeController::endGesture()
{
    for (Axis& a : m_axes) {
        a.gesture.reset();
        a.orphanedGesture.reset();
    }
}

void NodeController::resetToDefault()
{
    for (std::size_t i = 0; i < m_axes.size(); ++i)
        if (Controller::FloatParam* p = m_axes[i].controller)
            p->ResetToDefault();
}

} // namespace UI
