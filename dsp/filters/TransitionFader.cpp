/*
 * Runs a small state machine that hides a switch behind a fade. Trigger starts the fade-out,
 * Process calls the switch function when it ends and then holds until Release has made the hold
 * timed, after which the signal fades back in. Process may pass through several phases in one
 * block, with m_position counting frames within the current phase.
 */
#include "dsp/filters/TransitionFader.h"

#include <algorithm>
#include <cmath>

TransitionFader::TransitionFader(std::int32_t channels, std::uint32_t fadeOutLength, std::int32_t holdLength,
                                 std::uint32_t fadeInLength)
    : m_channels(std::max(channels, 0)), m_fadeOutLength(fadeOutLength), m_holdLength(holdLength),
      m_fadeInLength(fadeInLength)
{
}

// Before the first Process, or after Stop, there is nothing audible to fade, so the switch runs at
// once. During a fade-out a second trigger needs no action, since the switch is still to come;
// during a fade-in it waits until the fade ends. The switch function must not call Trigger: while
// inactive or holding that would recurse endlessly.
void TransitionFader::Trigger()
{
    if (m_inactive) {
        CallSwitch();
        return;
    }
    switch (m_phase) {
    case kIdle:
        m_phase = kFadingOut;
        m_position = 0;
        m_phaseStart = 1;
        m_timedHold = false;
        break;
    case kHolding:
        m_position = 0;
        m_phaseStart = 1;
        m_timedHold = false;
        CallSwitch();
        break;
    case kFadingIn:
        m_retriggerPending = true;
        break;
    default:
        break;
    }
}

void TransitionFader::StartFadeOut()
{
    m_phase = kFadingOut;
    m_position = 0;
    m_phaseStart = 1;
    m_timedHold = false;
}

void TransitionFader::Release()
{
    if (m_inactive) {
        return;
    }
    // With a retrigger waiting, the release belongs to that later transition, and Process hands it
    // over when the new fade-out starts.
    if (m_retriggerPending) {
        m_releasePending = true;
    } else {
        m_timedHold = true;
    }
}

void TransitionFader::Stop()
{
    // A fade-out that has begun still owes its switch, so it runs now.
    if (m_phase == kFadingOut) {
        CallSwitch();
    }
    m_phase = kIdle;
    m_retriggerPending = false;
    m_releasePending = false;
    m_inactive = true;
}

// Requires m_position < length, which also rules out a zero length. For length 4 the fade-out
// weights are 1, 0.854, 0.5 and 0.146, and the fade-in weights 0, 0.146, 0.5 and 0.854.
void TransitionFader::Ramp(std::uint32_t length, bool fadeIn, float* const* channels, std::uint32_t& offset,
                           std::uint32_t& frames)
{
    const std::uint32_t count = std::min(frames, length - m_position);
    const float step = 3.1415927f / static_cast<float>(length);
    const float* const* source = m_source ? m_source(*this, offset, count) : nullptr;
    for (std::uint32_t j = 0; j < count; ++j) {
        const float w = std::cos(static_cast<float>(m_position + j) * step);
        const float weight = fadeIn ? 0.5f - 0.5f * w : 0.5f * w + 0.5f;
        for (std::int32_t c = 0; c < m_channels; ++c) {
            float& x = channels[c][offset + j];
            if (source != nullptr) {
                const float o = source[c][j];
                x = (x - o) * weight + o;
            } else {
                x = weight * x;
            }
        }
    }
    m_position += count;
    offset += count;
    frames -= count;
}

void TransitionFader::Process(std::uint32_t frames, float* const* channels)
{
    m_inactive = false;
    // Taken once per call, so a Release made inside the switch function starts the timed hold only
    // with the next block.
    bool timed = m_timedHold;
    std::uint32_t offset = 0;
    while (frames > 0) {
        switch (m_phase) {
        case kIdle:
            if (!m_retriggerPending) {
                return;
            }
            m_retriggerPending = false;
            m_phase = kFadingOut;
            m_position = 0;
            m_phaseStart = 1;
            m_timedHold = timed = m_releasePending;
            m_releasePending = false;
            break;
        case kFadingOut:
            if (m_position < m_fadeOutLength) {
                Ramp(m_fadeOutLength, false, channels, offset, frames);
            }
            // Tested right after the ramp, so the switch runs in the same call even when the block
            // ends exactly there. A zero length skips the ramp and switches immediately.
            if (m_position >= m_fadeOutLength) {
                m_position = 0;
                m_phaseStart = 1;
                m_phase = kHolding;
                CallSwitch();
            }
            break;
        case kHolding: {
            // Compared as signed 64-bit values, so a zero or negative hold length ends a timed
            // hold at once.
            if (timed && static_cast<std::int64_t>(m_position) >= m_holdLength) {
                m_position = 0;
                m_phaseStart = 1;
                m_phase = kFadingIn;
                break;
            }
            std::uint32_t span = frames;
            if (timed) {
                span = static_cast<std::uint32_t>(
                    std::min<std::int64_t>(frames, static_cast<std::int64_t>(m_holdLength) - m_position));
            }
            const float* const* source = m_source ? m_source(*this, offset, span) : nullptr;
            for (std::int32_t c = 0; c < m_channels; ++c) {
                float* x = channels[c] + offset;
                if (source != nullptr) {
                    std::copy_n(source[c], span, x);
                } else {
                    std::fill_n(x, span, 0.0f);
                }
            }
            // Untimed frames are not counted, so the hold length runs from the release and not
            // from the switch.
            if (timed) {
                m_position += span;
            }
            offset += span;
            frames -= span;
            break;
        }
        case kFadingIn:
            if (m_position < m_fadeInLength) {
                Ramp(m_fadeInLength, true, channels, offset, frames);
            } else {
                m_phase = kIdle;
                m_phaseStart = 0;
            }
            break;
        default:
            return;
        }
    }
}
