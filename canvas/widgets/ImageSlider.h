#pragma once

#include "canvas/widgets/Slider.h"

#include <array>
#include <cstdint>
#include <memory>

namespace UI {

class Image;

// A slider drawn from images named by its properties: a track, a fill that shows the value as a
// stretch of the track (from the minimum end, or from the fill's centre), a handle and an optional
// disabled handle. The handle's grip point ("Handle Center Offset") is where the position is read;
// disabling swaps the handle image and hides the fill instead of dimming the slider. UI thread only.
class ImageSlider : public Slider {
public:
    enum TrackFillMode : std::int32_t { Unipolar = 0, Bipolar = 1 };

    ImageSlider(Frame* frame, Window* parent, String name);
    ~ImageSlider() override;

    void Draw(DrawContext& dc) override;
    void OnEnabledChanged(bool enabled) override;
    bool OnLeftMouseDown(Point point, int modifiers) override;
    bool OnLeftMouseDoubleClick(Point point, int modifiers) override;
    void GetHandleExtents(int& before, int& after) override;
    void GetReadoutEditPlacement(int& width, Point& anchor) override;
    int GetHandleSize() override;
    void LayoutReadoutVertical() override;

    void UpdateHandleSize();
    // The handle image's leading edge along the track, in slider coordinates.
    int GetHandleOffset();
    void DrawTrackFill(DrawContext& dc);
    std::shared_ptr<Image> GetCurrentHandleImage();

private:
    // The property's image, or none when it names nothing or nothing that loads.
    std::shared_ptr<Image> LoadImage(const char* property) const;
    void OnReadoutDoubleClicked();

    std::array<const char*, 2> fillModeNames{"Unipolar", "Bipolar"};
    std::shared_ptr<Image> handleImage;
    std::shared_ptr<Image> disabledHandleImage;
    std::shared_ptr<Image> trackImage;
    std::shared_ptr<Image> fillImage;
    Point trackOffset{0, 0};
    std::uint32_t handleCenterOffset = 0;
    TrackFillMode fillMode = Unipolar;
    XqCore::Private::checked_value<unsigned int> fillColor;
    XqCore::Private::checked_value<bool> onlyHandleClickable;
    bool drawFillWhenDisabled = false;
};

} // namespace UI
