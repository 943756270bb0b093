#pragma once

#include "controller/FloatParam.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

// Maps the pixel positions of a number of axes to float parameters and back, linearly or
// logarithmically, optionally mirrored. Writing a position sets the axis's parameter with the
// axis's own connection blocked; a parameter change from elsewhere moves the axis silently. Every
// position set is reported on PositionSignal (axis, pixel). A parameter destroyed while bound
// leaves its axis unbound. UI thread only; nothing locks.
class NodeController : public Trackable {
public:
    enum MappingMode : std::int32_t { Linear = 0, Logarithmic = 1 };
    struct PixelRange {
        float minimum = 1.0f;
        float maximum = 0.0f;
    };
    struct Axis {
        Controller::FloatParam* controller = nullptr;
        Connection connection;
        Connection destroyed;
        bool inverted = false;
        std::shared_ptr<Controller::GrabbedParamHandle<float>> gesture;
        // A gesture whose parameter went; its handle noticed and stays inert until dropped.
        std::shared_ptr<Controller::GrabbedParamHandle<float>> orphanedGesture;
        PixelRange pixelRange;
        float position = 0.0f;
        MappingMode mappingMode = Linear;
    };

    explicit NodeController(unsigned axes);
    ~NodeController();
    NodeController(const NodeController&) = delete;
    NodeController& operator=(const NodeController&) = delete;

    void setController(unsigned axis, Controller::FloatParam* controller, PixelRange range);
    void setController(unsigned axis, Controller::FloatParam* controller);
    void rebindController(unsigned axis);
    void setPixelRange(unsigned axis, PixelRange range);
    void setInverted(unsigned axis, bool inverted);
    void setMappingMode(unsigned axis, MappingMode mode);
    PixelRange getPixelRange(unsigned axis) const { return m_axes.at(axis).pixelRange; }
    bool isInverted(unsigned axis) const { return m_axes.at(axis).inverted; }
    MappingMode getMappingMode(unsigned axis) const { return m_axes.at(axis).mappingMode; }
    float getPosition(unsigned axis) const { return m_axes.at(axis).position; }
    Controller::FloatParam* getController(unsigned axis) const { return m_axes.at(axis).controller; }
    const Axis& getAxis(unsigned axis) const { return m_axes.at(axis); }
    unsigned getAxisCount() const { return static_cast<unsigned>(m_axes.size()); }

    void setPosition(unsigned axis, float pixel, bool silent);
    void updateFromController(unsigned axis);
    void beginGesture();
    void endGesture();
    void resetToDefault();

    Signal<unsigned int, float> PositionSignal;

private:
    void OnControllerDestroyed(unsigned axis);

    std::vector<Axis> m_axes;
};

} // namespace UI
