/*
 * Animates a film strip by clock time. The three property handlers store their value and call
 * Restart, which derives the frame width, the window's fixed size and a new timer. The timer calls
 * Tick, which advances m_phase and invalidates the window, and Draw turns the phase into a slice
 * of the strip. A restart leaves the phase alone, so playback carries on from where it stood.
 */
#include "canvas/widgets/audio/FilmStripAnimationLoop.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/native/PlatformSupport.h"

#include <algorithm>
#include <cmath>

namespace UI {

using XqCore::Private::checked_value;

FilmStripAnimationLoop::FilmStripAnimationLoop(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name))
{
    const Trackable& self = *this;
    AddProperty("Film Strip", "Image", String());
    GetPropertyChangedSignal(String("Film Strip")).Connect(self, [this] {
        const String path = PropertyHolder::GetValue<String>(String("Film Strip")).ValueOr(String());
        m_filmStrip = path.IsEmpty() ? nullptr : std::make_shared<Image>(path);
        Restart();
    });
    AddProperty("Animation FPS", "Float", 0.5f);
    GetPropertyChangedSignal(String("Animation FPS")).Connect(self, [this] {
        m_frameRate = PropertyHolder::GetValue<float>(String("Animation FPS")).ValueOr(0.0f);
        Restart();
    });
    AddProperty("Num Frames", "UInt", 1u);
    GetPropertyChangedSignal(String("Num Frames")).Connect(self, [this] {
        const unsigned count = PropertyHolder::GetValue<unsigned>(String("Num Frames")).ValueOr(0u);
        // The count is a divisor in Restart and the modulus in Tick, so zero becomes 1.
        m_frameCount = count == 0 ? 1u : count;
        Restart();
    });
}

// The timer's callback uses this object, so it goes before the other members; by declaration order
// it would be destroyed after them.
FilmStripAnimationLoop::~FilmStripAnimationLoop() { m_timer.reset(); }

std::optional<unsigned> FilmStripAnimationLoop::TimerPeriodFor(float framesPerSecond)
{
    // Twice per frame, but not faster than 60 times a second. A rate of 0 never moves the phase,
    // so no timer runs for it.
    if (framesPerSecond == 0.0f || !std::isfinite(framesPerSecond))
        return std::nullopt;
    // At 0.5 frames a second this is 1 s, so 1000 ms; at 60 the floor applies and rounding gives
    // 17 ms. A negative rate also lands on the floor.
    const double seconds = std::max(1.0 / (2.0 * static_cast<double>(framesPerSecond)), 0.016666668);
    return static_cast<unsigned>(seconds * 1000.0 + 0.5);
}

void FilmStripAnimationLoop::Restart()
{
    // A strip that did not load has no size to take; the window keeps what it had.
    if (!m_filmStrip || m_filmStrip->GetWidth() < 0 || m_filmStrip->GetHeight() < 0)
        return;
    // Integer division: a strip 1000 pixels wide with 3 frames gives 333, and the last column is
    // not shown.
    m_frameWidth = static_cast<unsigned>(m_filmStrip->GetWidth()) / m_frameCount;
    SetFixedSize(static_cast<int>(*m_frameWidth), m_filmStrip->GetHeight());
    const std::optional<unsigned> period = TimerPeriodFor(m_frameRate);
    m_timer.reset();
    if (period) {
        Frame* frame = GetFrame();
        Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
        m_period = *period;
        m_timer = std::make_unique<SimpleTimer>([this] { Tick(); }, *period,
                                                canvas ? canvas->GetUICodeToken() : nullptr, 0);
    }
    Invalidate();
}

void FilmStripAnimationLoop::Tick()
{
    const std::uint64_t now = Native::GetPlatformSupport()->GetTickCount();
    // The first tick, or a clock that went backwards, counts as no time passed.
    const double elapsed = m_lastTick && now >= *m_lastTick ? static_cast<double>(now - *m_lastTick) / 1000.0 : 0.0;
    m_lastTick = now;
    m_phase += elapsed * static_cast<double>(m_frameRate);
    // A remainder instead of repeated subtraction: it ends for any phase, also after a long pause
    // or for a backwards (negative) rate.
    const double count = static_cast<double>(m_frameCount);
    if (!std::isfinite(m_phase))
        m_phase = 0.0;
    else if (m_phase >= count || m_phase < 0.0) {
        m_phase = std::fmod(m_phase, count);
        // fmod keeps the sign: with 4 frames, -0.25 becomes 3.75. Adding the count to a tiny
        // negative value can round to the count itself, hence the check after it.
        if (m_phase < 0.0)
            m_phase += count;
        if (m_phase >= count)
            m_phase = 0.0;
    }
    Invalidate();
}

void FilmStripAnimationLoop::Draw(DrawContext& dc)
{
    if (!m_filmStrip || !m_frameWidth)
        return;
    const int w = m_filmStrip->GetWidth(), h = m_filmStrip->GetHeight();
    if (w < 0 || h < 0 || w * h == 0)
        return;
    const int index = static_cast<int>(std::floor(m_phase));
    const int fw = static_cast<int>(*m_frameWidth);
    // The Rect holds left, right, top, bottom with inclusive ends: frame 2 at width 50 covers
    // columns 100 to 149.
    dc.DrawImage(*m_filmStrip, Rect{index * fw, index * fw + fw - 1, 0, h - 1}, Point{0, 0}, GetEffectiveAlpha());
}

} // namespace UI
