#pragma once

#include "glass/core/IntrinsicSize.h"
#include "glass/core/Listeners.h"
#include "glass/core/View.h"
#include "glass/draw/DrawContext.h"
#include "glass/draw/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Glass {

// A grid of equally sized knob pictures, left to right, then top to bottom: the first frame for
// value 0, the last for value 1.
struct SpriteSheet {
    // The text the sheet was read from, which it prints back as.
    std::optional<std::string> sourceText;
    std::int32_t frameCount = 0;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    Image image;
};

// The text form: an image path with "[" frame width "," frame height "," frame count "]" in it,
// as in "knob[48,48,101].png" or "knob.png[48,48,101]". The image is the path without the
// bracketed part. Each entry is a whole number with optional blanks around it; ".", "p", "n" and
// "g" are dropped from the bracketed part first, and entries after the third are ignored.
struct SpriteSheetPropertyType {
    using ValueType = SpriteSheet;
    static std::string TypeName() { return "Glass::SpriteSheet"; }
    // Empty without a loader, with fewer than three entries, an entry that is not a whole number,
    // a zero frame size, or an image that does not load (or has an unsafe path). Never throws.
    static std::optional<SpriteSheet> deserialize(const std::string& text, const Image::Loader* loader) noexcept;
    static std::string serialize(const SpriteSheet& sheet) { return sheet.sourceText.value_or(std::string()); }
};

namespace Primitive {

// The rotary knob: it shows a value in 0..1 as the sprite-sheet frame of that value, centred, and
// turns vertical drags (up increases) and wheel steps into values, OPTION-clicks and double clicks
// into resets. With handlers it reports instead of storing, and shows a new value only once the
// owner calls SetValue. A value that is not a number is never reported or stored. It measures as
// one frame (10 x 10 without a sheet). UI thread only.
class Knob : public View, public ViewHierarchyListener, public MouseListener, public ScrollListener,
             public HasIntrinsicSize<Knob> {
public:
    // Each defaults to doing nothing.
    struct Handlers {
        std::function<void()> onBegin = [] {};
        std::function<void(float)> onValueChanged = [](float) {};
        std::function<void()> onReset = [] {};
        std::function<void()> onEnd = [] {};
    };

    Knob(MVTag tag, const Rect& frame);
    ~Knob() override;

    // Stored as given; a value outside 0..1 draws nothing.
    void SetValue(float value);
    float GetValue() const;
    void SetSpriteSheet(std::optional<SpriteSheet> sheet);
    const std::optional<SpriteSheet>& GetSpriteSheet() const;
    void SetHandlers(std::optional<Handlers> handlers);
    // 0.4 by default: 250 points of drag cover the range.
    void SetSensitivity(float sensitivity);
    float GetSensitivity() const;
    // Kept for the owner's readout placement.
    void SetTextImageSpacing(float spacing);
    float GetTextImageSpacing() const;

    // The frame that the value shows, or nothing when no frame can be drawn.
    std::optional<std::int32_t> FrameIndex() const;

    void Draw(const Rect& rect, DrawContext& context) override;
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
