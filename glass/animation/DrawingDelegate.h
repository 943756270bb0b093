#pragma once

#include <optional>

namespace VeruzorAruzov::Internal {

// The platform side of one frame. Render thread only.
class DrawingDelegate {
public:
    virtual ~DrawingDelegate() = default;
    // Makes the renderer's context current.
    virtual void BeginFrame() = 0;
    // Presents the frame and releases the context.
    virtual void EndFrame() = 0;
    virtual std::optional<double> GetMeasuredFrameRate() { return std::nullopt; }
    // Whether the orthographic projection must be multiplied by the display scale.
    virtual bool NeedsScaledProjection() { return false; }
};

} // namespace VeruzorAruzov::Internal
