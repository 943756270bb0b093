#pragma once

#include "dsp/host/PluginElementHost.h"

#include <sys/resource.h>

// What tests and benchmarks of an audio thread's page faults share. Header-only.
namespace XqTest {

// A host whose transport plays and whose processing is active.
class PlayingHost : public DSP::PluginElementHost {
public:
    void GetTimelineInfo(DSP::TimelineInfo& info) override { info.tempoOrBar = 1; }
    bool IsProcessingActive() override { return true; }
};

// The minor page faults the calling thread has taken so far: a count, not a timing.
inline long MinorFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace XqTest
