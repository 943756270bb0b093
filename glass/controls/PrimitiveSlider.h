#pragma once

#include "XqBase/common/Enum.h"
#include "glass/core/Listeners.h"
#include "glass/core/View.h"
#include "glass/draw/DrawContext.h"
#include "glass/draw/Image.h"
#include "glass/style/Color.h"

#include <boost/variant/variant.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Glass {

XQ_ENUM(Orientation, int, vertical, horizontal);

namespace Primitive {

// Inverted adds half a turn to the track angle, so the value grows the other way.
XQ_ENUM(SliderControlDirection, int, Standard, Inverted);

// The self-drawing linear slider: one normalised value drawn as a track, a filled part and a
// handle (each an image or a colour) along a direction angle (0 runs left to right, pi/2 bottom
// to top). Presses, drags and wheel turns become value requests to the owner, which writes the
// value back with SetValue; it owns no parameter. A request is clamped to 0..1; one that is not a
// number, or that comes from a point while the track has no length, is not made. UI thread only.
class Slider : public View, public ViewHierarchyListener, public DrawsWithSkia, public MouseListener,
               public ScrollListener {
public:
    using ImageOrColor = boost::variant<Image, Color>;
    using TrackDrawer = std::function<void(Slider&, DrawContext&, float)>;

    // Each function counts as set while it has a target; the defaults do nothing. An empty
    // onValueChange makes the slider store the value itself, an empty onReset store 0.
    struct Handlers {
        std::function<void()> onBeginGesture = [] {};
        std::function<void(float)> onValueChange = [](float) {};
        std::function<void()> onReset = [] {};
        std::function<void()> onEndGesture = [] {};
    };

    Slider(MVTag tag, const Rect& frame);
    ~Slider() override;

    // Stored as given, not clamped.
    void SetValue(float value);
    float GetValue() const;
    // 0 fills from the start, 1 from the centre towards the value; other values draw no track.
    void SetFillDirection(std::int32_t direction);
    std::int32_t GetFillDirection() const;
    // Takes effect at the next SetOrientation.
    void SetControlDirection(SliderControlDirection direction);
    SliderControlDirection GetControlDirection() const;
    void SetTrackStrokeWidth(float width);
    float GetTrackStrokeWidth() const;
    void SetDrawnHandleDiameter(float diameter);
    float GetDrawnHandleDiameter() const;
    // Clamped to 0..2pi; a NaN angle is 0.
    void SetAngle(float radians);
    float GetAngle() const;
    // Vertical pi/2, horizontal 0, plus pi when inverted.
    void SetOrientation(Orientation orientation);
    void SetNormalTrack(std::optional<ImageOrColor> track);
    const std::optional<ImageOrColor>& GetNormalTrack() const;
    void SetActiveTrack(std::optional<ImageOrColor> track);
    const std::optional<ImageOrColor>& GetActiveTrack() const;
    void SetNormalHandle(std::optional<ImageOrColor> handle);
    void SetActiveHandle(std::optional<ImageOrColor> handle);
    void SetNormalTrackDrawer(TrackDrawer drawer);
    void SetActiveTrackDrawer(TrackDrawer drawer);
    void SetHandlers(Handlers handlers);
    void SetSensitivity(float sensitivity);
    void SetUseSensitivityForDrag(bool use);
    // A horizontal slider's height, or a vertical one's width, becomes the handle's width.
    void UpdateCrossAxisSize();

    // The point of value t in view coordinates, and the value of a point's projection onto the
    // track line (nothing while the track has no length).
    Point PointForValue(float t) const;
    std::optional<float> ValueForPoint(Point local) const;

    void Draw(const Rect& rect, DrawContext& context) override;
    bool HitTest(const Point& point) override;
    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    // Drags arrive as moves with the left button held.
    void MouseMoved(Event& event) override;
    void ScrollWheel(Event& event) override;
    void ViewWillMoveToSuperview(std::shared_ptr<View> parent) override;
    void ViewDidMoveToSuperview() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Primitive
} // namespace Glass
