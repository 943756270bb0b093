/*
 * Fades a multichannel destination towards a source and back, with a four-state machine that
 * SetTarget steers and Process advances. Process blends up to the end of the ramp and then lets
 * UpdateState settle it, so one block can hold a ramp and the steady part after it. Capture and
 * Apply wrap work done in place: the destination is saved first, and the saved copy later serves
 * as the source. Until ProcessSmooth or Capture clears the immediate flag, a new target takes
 * effect without a ramp.
 */
#include "dsp/meters/SwitchCrossfade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP {

SwitchCrossfade::SwitchCrossfade(std::uint32_t channels, std::uint32_t rampLength)
    : m_channels(channels), m_saved(channels), m_savedPointers(channels, nullptr)
{
    SetRampLength(rampLength);
}

// A running ramp keeps its position here; if the new length is not above it, the next Process with
// frames blends nothing and settles the state.
void SwitchCrossfade::SetRampLength(std::uint32_t n)
{
    m_rampLength = n < 2 ? 1 : n;
    m_ramp.resize(m_rampLength);
    const float step = std::numbers::pi_v<float> / static_cast<float>(m_rampLength);
    for (std::uint32_t i = 0; i < m_rampLength; ++i) {
        m_ramp[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * step);
    }
    m_ramp[0] = 0.0f;
}

void SwitchCrossfade::SetTarget(bool engaged)
{
    if (engaged != m_target) {
        m_target = engaged;
        UpdateState();
    }
}

void SwitchCrossfade::Snap()
{
    m_state = m_target ? kEngaged : kDisengaged;
    m_ramping = false;
    m_position = 0;
    m_immediate = true;
}

void SwitchCrossfade::UpdateState()
{
    const std::uint32_t n = m_rampLength;
    switch (m_state) {
    case kDisengaged:
        if (m_target) {
            m_state = m_immediate ? kEngaged : kEngaging;
        }
        break;
    case kEngaging:
        if (!m_target) {
            m_state = kDisengaging;
            if (m_ramping) {
                // Mirrors position p to n - 1 - p, which stays inside the table: with n = 8, 3
                // becomes 4 and 0 becomes 7. A position at or beyond n becomes 0.
                m_position = n - std::min(m_position, n) - (m_position < n ? 1 : 0);
            }
        } else if (m_ramping && m_position >= n) {
            m_ramping = false;
            m_state = kEngaged;
        }
        break;
    case kEngaged:
        if (!m_target) {
            m_state = m_immediate ? kDisengaged : kDisengaging;
        }
        break;
    case kDisengaging:
        if (m_target) {
            m_state = kEngaging;
            if (m_ramping) {
                m_position = n - std::min(m_position, n) - (m_position < n ? 1 : 0);
            }
        } else if (m_ramping && m_position >= n) {
            m_ramping = false;
            m_state = kDisengaged;
        }
        break;
    }
    // A reversal leaves m_ramping set and so keeps its mirrored position; a start from a settled
    // state begins at 0.
    if ((m_state == kEngaging || m_state == kDisengaging) && !m_ramping) {
        m_position = 0;
        m_ramping = true;
    }
}

void SwitchCrossfade::Process(std::uint32_t frames, const float* const* source, float* const* destination)
{
    std::uint32_t k = 0;
    while (k < frames) {
        if (m_state == kDisengaged) {
            break;
        }
        if (m_state == kEngaged) {
            for (std::uint32_t c = 0; c < m_channels; ++c) {
                std::copy(source[c] + k, source[c] + frames, destination[c] + k);
            }
            break;
        }
        const std::uint32_t run = std::min(frames - k, m_rampLength - std::min(m_position, m_rampLength));
        const bool engaging = m_state == kEngaging;
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            const float* s = source[c] + k;
            float* d = destination[c] + k;
            for (std::uint32_t i = 0; i < run; ++i) {
                const float w = m_ramp[m_position + i];
                d[i] = engaging ? w * s[i] + (1.0f - w) * d[i] : (1.0f - w) * s[i] + w * d[i];
            }
        }
        m_position += run;
        k += run;
        // Settles a finished ramp before the loop goes round; otherwise the next run would be 0
        // and k would stand still. Engaging with n = 4 over 10 frames blends 4 and copies the
        // other 6.
        UpdateState();
    }
    UpdateState();
}

void SwitchCrossfade::ProcessSmooth(std::uint32_t frames, const float* const* source,
                                    float* const* destination)
{
    m_immediate = false;
    Process(frames, source, destination);
}

void SwitchCrossfade::EnsureCapacity(std::uint32_t frames)
{
    for (std::vector<float>& channel : m_saved) {
        if (channel.size() < frames) {
            channel.resize(frames);
        }
    }
}

void SwitchCrossfade::Capture(std::uint32_t frames, float* const* destination)
{
    EnsureCapacity(frames);
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        std::copy_n(destination[c], frames, m_saved[c].data());
        m_savedPointers[c] = m_saved[c].data();
    }
    m_capturedFrames = frames;
    // The pointer array is kept, not copied, so it and its buffers must stay valid until Apply.
    m_destination = destination;
    m_captureValid = true;
    m_capturePending = true;
    m_immediate = false;
}

void SwitchCrossfade::Apply()
{
    if (!m_capturePending) {
        return;
    }
    Process(m_capturedFrames, m_savedPointers.data(), m_destination);
    m_capturePending = false;
    m_captureValid = false;
}

} // namespace DSP
