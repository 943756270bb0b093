#pragma once

#include "dsp/meters/SpectrumStatisticsAnalyzer.h"
#include "targets/LoadReferenceTask.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Controller::ReferenceControllerDetail {

// What the tasks of one folder load write into. Each task keeps it alive while it may run, so a
// load that is cancelled or outlived by its controller never writes into freed memory.
struct FolderAccumulation {
    std::unique_ptr<DSP::TargetCurveAverager> averager = DSP::TargetCurveAverager::Create();
    DSP::Plumbline::ExtraMetersSlot meters;
};

// The controller's side of one folder load. UI thread.
struct FolderLoad {
    std::shared_ptr<FolderAccumulation> accumulation = std::make_shared<FolderAccumulation>();
    std::vector<std::shared_ptr<DSP::Plumbline::LoadReferenceTask>> tasks;
    std::vector<float> taskProgress;
    std::uint32_t startedTaskCount = 0;
    std::uint32_t finishedTaskCount = 0;
    bool anyFileLoaded = false;
    bool anyFileFailed = false;
    bool cancelled = false;
};

} // namespace Controller::ReferenceControllerDetail
