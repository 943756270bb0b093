#pragma once

#include "canvas/core/Window.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace UI {

class Image;
class SimpleTimer;

// Plays a looping animation from a film strip whose frames lie side by side: a timer advances a
// fractional frame phase from the elapsed time and the frame rate, wrapping after the last frame,
// and the window shows the frame the phase points at. It takes the size of one frame. Configured
// through "Film Strip", "Animation FPS" and "Num Frames". UI thread only.
class FilmStripAnimationLoop : public Window {
public:
    FilmStripAnimationLoop(Frame* frame, Window* parent, String name);
    ~FilmStripAnimationLoop() override;

    void Draw(DrawContext& dc) override;

    void SetPhase(unsigned frameNumber) { m_phase = static_cast<double>(frameNumber); }
    double GetPhase() const { return m_phase; }
    unsigned GetFrameCount() const { return m_frameCount; }
    std::optional<unsigned> GetFrameWidth() const { return m_frameWidth; }
    float GetFrameRate() const { return m_frameRate; }
    // The running timer's period; none while no timer runs.
    std::optional<unsigned> GetTimerPeriod() const { return m_timer ? std::optional<unsigned>(m_period) : std::nullopt; }
    // One step of the timer.
    void Tick();

    // Milliseconds; tick and timer period for a frame rate (none: no timer is worth running).
    static std::optional<unsigned> TimerPeriodFor(float framesPerSecond);

private:
    void Restart();

    std::unique_ptr<SimpleTimer> m_timer;
    std::shared_ptr<Image> m_filmStrip;
    unsigned m_frameCount = 1;
    std::optional<unsigned> m_frameWidth;
    float m_frameRate = 0.5f;
    double m_phase = 0.0;
    std::optional<std::uint64_t> m_lastTick;
    unsigned m_period = 0;
};

} // namespace UI
