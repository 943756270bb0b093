#pragma once

#include "XqBase/Util/FilePath.h"
#include "dsp/meters/SpectrumStatisticsAnalyzer.h"
#include "targets/VLTExtraMetersAccumulator.h"
#include "tasks/Task.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace DSP::Plumbline {

// The extra-meters accumulator of a folder and the channel count it was made with.
struct ExtraMetersSlot {
    std::unique_ptr<Referencing::VLTExtraMetersAccumulator> accumulator;
    std::uint32_t channels = 0;
};

// One audio file of a folder that is learnt as one target: decodes it, brings it to 44100 Hz and
// adds it to the folder's spectrum averager (as mono) and extra-meters accumulator (the first
// file that opens makes it with its own channel count; later files are mixed down or spread to
// that count). The tasks of one folder run one after another, so the two are fed by one task at a
// time; `keepAlive` keeps them for as long as the task may run, also past their owner.
// Threads: constructed and read on the UI thread; the body runs on a task worker and allocates
// its buffers once per file. IsLoaded is meaningful once the task has finished.
class LoadReferenceTask : public Tasks::TaskImpl {
public:
    static constexpr float kSampleRate = 44100.0f;
    static constexpr std::uint32_t kBlockFrames = 2048;

    // `restartAverager`: the file is not the folder's first, so the averager's running stages
    // restart before it is fed (its statistics stay).
    LoadReferenceTask(FilePath path, TargetCurveAverager* averager, ExtraMetersSlot* accumulator,
                      bool restartAverager, std::shared_ptr<void> keepAlive = {});
    ~LoadReferenceTask() override;

    // False when the file could not be opened or read to its end, has other than 1 or 2
    // channels, or the task was cancelled.
    bool IsLoaded() const { return m_loaded.load(); }
    // Frames of the file, once it has opened.
    std::optional<std::uint32_t> GetTotalLength() const;

protected:
    void execute() override;

private:
    void Load();

    FilePath m_path;
    std::atomic<bool> m_loaded{true};
    TargetCurveAverager* m_averager;
    ExtraMetersSlot* m_accumulator;
    bool m_restartAverager;
    std::shared_ptr<void> m_keepAlive;
    std::atomic<std::uint32_t> m_totalLength{0};
    std::atomic<bool> m_hasLength{false};
};

} // namespace DSP::Plumbline
