#pragma once

#include "XqBase/Util/Thread.h"
#include "ml/OnnxRuntime.h"
#include "dsp/meters/VocalSeparator.h"
#include "ml/SpectralSourceSeparator.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The vocal separator of the processing thread. The model step allocates inside the runtime, so
// the separation itself runs on a worker thread of its own: the processing thread hands its frames
// over through a single-producer ring and takes the finished hops (the vocals and the rest, two
// channels each) back through a second one. Each hop reaches the sink a fixed number of whole hops
// (DelayHops) after the call in which the separator would have produced it in the caller's
// thread, whatever the worker's timing, so the worker has that long for every hop. A hop that is
// not finished by then comes out as soon as it is (late); one is lost only when the rings
// overflow (counted), and the caller is never blocked.
// Threads:
// - construction, destruction, WaitUntilIdle: outside processing; allocate, start and join the
//   worker, may block.
// - Process, Reset: the processing thread; no allocation, no lock (waking the worker is an atomic
//   notify, a futex wake when it sleeps).
// - DroppedFrames, DroppedHops: any thread.
namespace SourceSeparationTwo {

class BackgroundVocalSeparator final : public DSP::VocalSeparator {
public:
    // The separator must have two channels. maxBlock: the largest block Process is given at once
    // without losing frames while the worker is busy with earlier ones; the delay is one hop more
    // than such a block, so that a hop's frames are handed over at least a hop before it is due.
    BackgroundVocalSeparator(std::unique_ptr<SpectralSourceSeparator> separator, std::uint32_t maxBlock);
    ~BackgroundVocalSeparator() override;

    void Process(const DSP::MultichannelBufferView<const float>& stereo, Sink& sink) override;
    void Reset() override;
    // Everything the processing thread does happens in the rings: no scratch.
    std::uint32_t GetMemoryRequirement() const override { return 0; }

    // Whether the worker has separated every frame handed over so far (WaitUntilIdle waits for
    // it); their hops then come out as they fall due. For tests.
    bool IsIdle() const;
    void WaitUntilIdle() const;
    std::uint64_t DroppedFrames() const { return m_droppedFrames.load(std::memory_order_relaxed); }
    std::uint64_t DroppedHops() const { return m_droppedHops.load(std::memory_order_relaxed); }
    std::uint32_t HostHop() const { return m_hop; }
    // Hop k after a reset (the frames from k x HostHop on) reaches the sink in the call that
    // brings the frames since the reset to (k + 1 + DelayHops) x HostHop or more.
    std::uint32_t DelayHops() const { return m_delayHops; }

private:
    class Worker;
    struct Hop {
        // Published by the release of m_hopsWritten.
        std::uint64_t generation = 0;
        std::uint64_t index = 0; // since the reset of its generation
        std::vector<float> samples; // vocals left, right, rest left, right
    };

    void RunWorker();
    bool TakeFrames();
    void Deliver(int which, const DSP::MultichannelBufferView<float>& view);

    std::unique_ptr<SpectralSourceSeparator> m_separator;
    const std::uint32_t m_hop;
    const std::uint32_t m_chunk;
    const std::uint32_t m_delayHops;

    // Input ring: written by the processing thread, read by the worker.
    std::vector<float> m_ring[2];
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_read{0};
    std::atomic<std::uint64_t> m_droppedFrames{0};

    // A reset drops what came before it: the write position at the reset and its count.
    std::atomic<std::uint64_t> m_resetAt{0};
    std::atomic<std::uint64_t> m_generation{0};
    std::uint64_t m_deliverGeneration = 0; // processing thread
    std::uint64_t m_framesSinceReset = 0;  // processing thread: frames handed over
    std::uint64_t m_workerGeneration = 0;  // worker
    std::uint64_t m_workerHops = 0;        // worker: hops begun since the reset

    // Output ring of finished hops: written by the worker, read by the processing thread.
    std::vector<Hop> m_hops;
    std::atomic<std::uint64_t> m_hopsWritten{0};
    std::atomic<std::uint64_t> m_hopsRead{0};
    std::atomic<std::uint64_t> m_droppedHops{0};
    bool m_hopOpen = false; // worker: the slot being filled has room
    std::uint64_t m_openIndex = 0; // worker: the number of the hop being filled

    std::vector<float> m_work[2]; // worker: frames taken from the ring, separated in place
    SeparatorCallbacks m_callbacks;

    std::atomic<std::uint32_t> m_wake{0};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
    std::unique_ptr<Worker> m_worker;
};

// The vocal separator of callers without a processing thread (the reference analysis on its task
// worker): the separation runs inside Process, in the caller's thread, so every hop is delivered
// before Process returns. Construction, destruction: allocate. Process, Reset: the one calling
// thread; they may allocate inside the runtime, so never on the audio thread.
class InlineVocalSeparator final : public DSP::VocalSeparator {
public:
    InlineVocalSeparator(std::unique_ptr<SpectralSourceSeparator> separator, std::uint32_t maxBlock);
    void Process(const DSP::MultichannelBufferView<const float>& stereo, Sink& sink) override;
    void Reset() override { m_separator->Reset(); }
    std::uint32_t GetMemoryRequirement() const override { return 0; }

private:
    std::unique_ptr<SpectralSourceSeparator> m_separator;
    std::vector<float> m_work[2]; // the separator works in place on a copy
    Sink* m_sink = nullptr;
    SeparatorCallbacks m_callbacks;
};

// Builds the separator of the vocal balance detector for these options: mid/side, two channels; on
// its own worker for a caller with an element host (the processing thread), in the caller's thread
// without one. Null when the runtime or the model is missing or the model does not fit (logged).
// Outside processing.
DSP::VocalSeparatorFactory MakeVocalSeparatorFactory(const SpectralSourceSeparatorOptions& options,
                                                     OnnxRuntime::Loader& loader = OnnxRuntime::ProcessLoader());

// Installs the factory for the default options; called once while the core loads.
void InstallVocalSeparatorFactory();

} // namespace SourceSeparationTwo
