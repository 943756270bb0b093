#pragma once

#include "dsp/element/ElementHost.h"

// Meters publish nothing while the host's transport is stopped (playback states 1 and 4).
// Processing thread; no lock, no allocation.
namespace DSP::Meter {

inline bool IsPublishingSuspended(ElementHost* host)
{
    if (host == nullptr) {
        return false;
    }
    const PlaybackState state = host->GetPlaybackState();
    return state == PlaybackState::Stopped || state == PlaybackState::StoppedAlternate;
}

} // namespace DSP::Meter
