#pragma once

#include "canvas/draw/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace UI {
namespace Native {
class DIBSection;
}

// A Lottie animation (JSON) parsed by the vector-animation library. Images inside it are decoded
// only from inline "data:" addresses; an animation never reads a file. UI thread only; Load and
// Draw allocate.
class LottieAnimation {
public:
    // Null when the bytes are no animation.
    static std::shared_ptr<LottieAnimation> Load(std::span<const std::byte> json);
    ~LottieAnimation();

    float Width() const { return m_width; }
    float Height() const { return m_height; }
    std::size_t FrameCount() const { return m_frames; }
    double FrameRate() const { return m_rate; }
    // Every frame shows for one frame period, the last one too.
    double Duration() const { return m_rate > 0 ? static_cast<double>(m_frames) / m_rate : 0.0; }
    // The frame shown at `seconds` from the start; the last frame from the end on.
    std::size_t FrameAt(double seconds) const;

    // Draws the frame at `seconds` stretched over `target` (device pixels) of the premultiplied
    // surface, over what is there, at the opacity `alpha`; the part outside the surface is cut.
    void Draw(Native::DIBSection& surface, const Rect& target, double seconds, std::uint8_t alpha) const;

private:
    struct Library;
    explicit LottieAnimation(std::unique_ptr<Library> library);

    std::unique_ptr<Library> m_library;
    float m_width = 0.0f;
    float m_height = 0.0f;
    std::size_t m_frames = 0;
    double m_rate = 0.0;
};

} // namespace UI
