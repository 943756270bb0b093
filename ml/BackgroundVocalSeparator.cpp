/*
 * Splits a stereo signal into vocals and the rest with a spectral separator, either on a worker
 * thread or directly in the caller. In the threaded form, Process copies input into a ring and
 * hands out finished hops from a second ring after a fixed delay; the worker does the separating
 * in between. Each ring has one writer and one reader, which meet through ever-growing atomic
 * counters. A reset only raises a generation number, which the worker picks up before it takes
 * more frames. The factory at the end chooses the form and returns null when separation is not
 * possible.
 */
#include "ml/BackgroundVocalSeparator.h"

#include "XqBase/Util/ResourceManager.h"
#include "ml/OnnxRuntime.h"

#include <mutex>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace SourceSeparationTwo {

class BackgroundVocalSeparator::Worker final : public Util::Thread {
public:
    explicit Worker(BackgroundVocalSeparator& owner) : Util::Thread("Vocal separation", Priority::Normal), m_owner(owner) {}
    // Waits for Run to return, so m_stop must be set and the worker woken before the Worker is
    // destroyed.
    ~Worker() override { Wait(); }

protected:
    void Run() override { m_owner.RunWorker(); }

private:
    BackgroundVocalSeparator& m_owner;
};

// A null separator gives a hop of 1, so the divisions here stay valid until the check below
// throws. m_chunk and m_delayHops are computed from m_hop, which must be declared before them. The
// delay is the largest block rounded up to hops, plus one: a block of 512 and a hop of 1024 give 1
// + 1 = 2 hops.
BackgroundVocalSeparator::BackgroundVocalSeparator(std::unique_ptr<SpectralSourceSeparator> separator,
                                                   std::uint32_t maxBlock)
    : m_separator(std::move(separator)),
      m_hop(m_separator ? static_cast<std::uint32_t>(std::max(m_separator->HostHop(), 1)) : 1), m_chunk(4 * m_hop),
      m_delayHops((std::clamp(maxBlock, 1u, 1u << 16) + m_hop - 1) / m_hop + 1)
{
    if (!m_separator || m_separator->ChannelCount() != 2)
        throw std::invalid_argument("the vocal separator needs a two-channel separator");
    // Room for four host blocks and a margin of hops while the worker is busy.
    const std::size_t capacity = 4 * static_cast<std::size_t>(std::clamp(maxBlock, 1u, 1u << 16)) + 16 * static_cast<std::size_t>(m_hop);
    for (std::vector<float>& channel : m_ring)
        channel.assign(capacity, 0.0f);
    for (std::vector<float>& channel : m_work)
        channel.assign(m_chunk, 0.0f);
    // Finished hops wait up to the delay for their turn, besides those of the frames in the ring.
    m_hops = std::vector<Hop>(capacity / m_hop + m_delayHops + 4);
    // Four stretches of one hop each: vocals left and right, then rest left and right. Allocated
    // here so that Deliver only has to copy.
    for (Hop& hop : m_hops)
        hop.samples.assign(4 * static_cast<std::size_t>(m_hop), 0.0f);
    // Both run inside the separator's Process, and so on the worker thread.
    m_callbacks.first = [this](const DSP::MultichannelBufferView<float>& view) { Deliver(0, view); };
    m_callbacks.second = [this](const DSP::MultichannelBufferView<float>& view) { Deliver(1, view); };
    // Started last, because the worker uses the buffers and callbacks set up above as soon as it
    // runs.
    m_worker = std::make_unique<Worker>(*this);
    if (!m_worker->Start())
        throw std::runtime_error("no thread for the vocal separation");
}

BackgroundVocalSeparator::~BackgroundVocalSeparator()
{
    m_stop.store(true, std::memory_order_release);
    // The counter has to change before the notification: a worker waiting on the old value would
    // otherwise go back to sleep.
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
    // Joins the thread while the members it uses still exist.
    m_worker.reset();
}

void BackgroundVocalSeparator::Process(const DSP::MultichannelBufferView<const float>& stereo, Sink& sink)
{
    const std::uint32_t frames = stereo.frames;
    if (frames != 0 && stereo.ChannelCount() != 0) {
        const std::size_t capacity = m_ring[0].size();
        const std::uint64_t written = m_written.load(std::memory_order_relaxed);
        // Pairs with the release store in TakeFrames: room counts only frames the worker has
        // finished copying, so they can be overwritten.
        const std::uint64_t room = capacity - (written - m_read.load(std::memory_order_acquire));
        const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, room));
        // Frames without room are lost and not added to m_framesSinceReset, which keeps that count
        // in step with what the separator gets to see.
        if (take < frames)
            m_droppedFrames.fetch_add(frames - take, std::memory_order_relaxed);
        const std::size_t at = static_cast<std::size_t>(written % capacity);
        // The copy may wrap: with a capacity of 18432, a position of 18400 and 512 frames, 32 go
        // to the end and 480 to the start.
        const std::size_t first = std::min<std::size_t>(take, capacity - at);
        for (std::uint32_t c = 0; c < 2; ++c) {
            // A single channel feeds both sides; channels beyond the second are ignored.
            const float* source = stereo.ChannelPointers()[std::min(c, stereo.ChannelCount() - 1)];
            std::memcpy(m_ring[c].data() + at, source, first * sizeof(float));
            std::memcpy(m_ring[c].data(), source + first, (take - first) * sizeof(float));
        }
        // Stored after the copying, so the worker cannot see the new count before the samples.
        m_written.store(written + take, std::memory_order_release);
        m_framesSinceReset += take;
        if (take != 0) {
            m_wake.fetch_add(1, std::memory_order_release);
            m_wake.notify_one();
        }
    }

    // Runs for an empty block too, so hops that are already due still go out.
    std::uint64_t read = m_hopsRead.load(std::memory_order_relaxed);
    const std::uint64_t written = m_hopsWritten.load(std::memory_order_acquire);
    for (; read < written; ++read) {
        const Hop& hop = m_hops[static_cast<std::size_t>(read % m_hops.size())];
        if (hop.generation != m_deliverGeneration)
            continue; // separated before the last reset
        // Hop i is due once its own frames and the delay have come in. With a hop of 1024 and a
        // delay of 2, hop 0 goes out at 3072 frames, however early the worker finished it.
        if ((hop.index + 1 + m_delayHops) * m_hop > m_framesSinceReset)
            break; // not due yet; the later ones neither
        const float* data = hop.samples.data();
        const float* vocals[2] = {data, data + m_hop};
        const float* rest[2] = {data + 2 * m_hop, data + 3 * m_hop};
        sink.OnFirstOutput(DSP::MultichannelBufferView<const float>(2, m_hop, vocals));
        sink.OnSecondOutput(DSP::MultichannelBufferView<const float>(2, m_hop, rest));
    }
    // The views given to the sink point straight into the slots, so these are released to the
    // worker only after the sink's calls have returned.
    m_hopsRead.store(read, std::memory_order_release);
}

// Belongs on the thread that calls Process, with which it shares the frame count and the delivery
// generation. It does not wait for the worker; hops of the old generation are skipped on delivery.
void BackgroundVocalSeparator::Reset()
{
    // Stored before the generation is raised, so a worker that sees the new number also sees the
    // position it belongs to.
    m_resetAt.store(m_written.load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_framesSinceReset = 0;
    m_deliverGeneration = m_generation.fetch_add(1, std::memory_order_release) + 1;
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
}

bool BackgroundVocalSeparator::IsIdle() const
{
    return !m_busy.load(std::memory_order_acquire) &&
           m_read.load(std::memory_order_acquire) == m_written.load(std::memory_order_acquire) &&
           m_generation.load(std::memory_order_acquire) == m_deliverGeneration;
}

void BackgroundVocalSeparator::WaitUntilIdle() const
{
    // Polls, as the worker notifies nobody when it finishes.
    while (!IsIdle())
        Util::Thread::Sleep(1);
}

void BackgroundVocalSeparator::RunWorker()
{
    while (!m_stop.load(std::memory_order_acquire)) {
        // Read before looking for work. A wake-up that comes during TakeFrames then changes the
        // value, and the wait returns at once instead of missing it.
        const std::uint32_t seen = m_wake.load(std::memory_order_acquire);
        if (!TakeFrames())
            m_wake.wait(seen, std::memory_order_acquire);
    }
}

// Does one step: a pending reset first, then at most m_chunk frames. Returns false when there was
// neither, which lets the worker sleep.
bool BackgroundVocalSeparator::TakeFrames()
{
    m_busy.store(true, std::memory_order_seq_cst);
    bool worked = false;
    // Written before the generation: frames that came after a reset bring that reset with them.
    const std::uint64_t written = m_written.load(std::memory_order_acquire);
    const std::uint64_t generation = m_generation.load(std::memory_order_acquire);
    if (generation != m_workerGeneration) {
        const std::uint64_t resetAt = m_resetAt.load(std::memory_order_relaxed);
        // Done here and not in Reset, because the separator may be in use on this thread when
        // Reset is called.
        m_separator->Reset();
        m_hopOpen = false;
        // Restarts with m_framesSinceReset, since the due time compares the two.
        m_workerHops = 0;
        if (m_read.load(std::memory_order_relaxed) < resetAt)
            m_read.store(resetAt, std::memory_order_release);
        m_workerGeneration = generation;
        worked = true;
    }
    const std::uint64_t read = m_read.load(std::memory_order_relaxed);
    // A reset between the loads above can move m_read past the written count loaded earlier. The
    // comparison then gives 0, where the bare subtraction would wrap to a huge number.
    const auto take =
        static_cast<std::uint32_t>(read < written ? std::min<std::uint64_t>(written - read, m_chunk) : 0);
    if (take != 0) {
        const std::size_t capacity = m_ring[0].size();
        const std::size_t at = static_cast<std::size_t>(read % capacity);
        const std::size_t first = std::min<std::size_t>(take, capacity - at);
        for (int c = 0; c < 2; ++c) {
            std::memcpy(m_work[c].data(), m_ring[c].data() + at, first * sizeof(float));
            std::memcpy(m_work[c].data() + first, m_ring[c].data(), (take - first) * sizeof(float));
        }
        // Released before the slow separation, so Process gets its room back meanwhile. This is
        // why the frames were copied to m_work first.
        m_read.store(read + take, std::memory_order_release);
        float* channels[2] = {m_work[0].data(), m_work[1].data()};
        m_separator->Process(DSP::MultichannelBufferView<float>(2, take, channels), m_callbacks);
        worked = true;
    }
    m_busy.store(false, std::memory_order_release);
    return worked;
}

// Called twice per hop, first with the vocals and then with the rest. Both calls find the same
// slot, because m_hopsWritten moves on only after the second.
void BackgroundVocalSeparator::Deliver(int which, const DSP::MultichannelBufferView<float>& view)
{
    const std::uint64_t written = m_hopsWritten.load(std::memory_order_relaxed);
    Hop& hop = m_hops[static_cast<std::size_t>(written % m_hops.size())];
    if (which == 0) {
        // A lost hop keeps its number, so the later ones stay in place.
        m_openIndex = m_workerHops++;
        // With all slots still unread the hop is dropped; m_hopOpen stays false, so its second
        // half is ignored too.
        m_hopOpen = written - m_hopsRead.load(std::memory_order_acquire) < m_hops.size();
        if (!m_hopOpen)
            m_droppedHops.fetch_add(1, std::memory_order_relaxed);
    }
    if (!m_hopOpen || view.frames != m_hop || view.ChannelCount() < 2)
        return;
    float* into = hop.samples.data() + static_cast<std::size_t>(which) * 2 * m_hop;
    std::memcpy(into, view.ChannelPointers()[0], m_hop * sizeof(float));
    std::memcpy(into + m_hop, view.ChannelPointers()[1], m_hop * sizeof(float));
    if (which == 1) {
        // The generation the worker was in, not the newest one: a hop finished after an unnoticed
        // reset keeps the old number, and Process skips it.
        hop.generation = m_workerGeneration;
        hop.index = m_openIndex;
        m_hopsWritten.store(written + 1, std::memory_order_release);
        m_hopOpen = false;
    }
}

InlineVocalSeparator::InlineVocalSeparator(std::unique_ptr<SpectralSourceSeparator> separator, std::uint32_t maxBlock)
    : m_separator(std::move(separator))
{
    if (!m_separator || m_separator->ChannelCount() != 2)
        throw std::invalid_argument("the vocal separator needs a two-channel separator");
    for (std::vector<float>& channel : m_work)
        channel.assign(std::clamp(maxBlock, 1u, 1u << 16), 0.0f);
    // The callbacks look m_sink up on each call, so one pair serves whatever sink Process was
    // given. They may run only during Process.
    m_callbacks.first = [this](const DSP::MultichannelBufferView<float>& view) { m_sink->OnFirstOutput(view); };
    m_callbacks.second = [this](const DSP::MultichannelBufferView<float>& view) { m_sink->OnSecondOutput(view); };
}

void InlineVocalSeparator::Process(const DSP::MultichannelBufferView<const float>& stereo, Sink& sink)
{
    if (stereo.ChannelCount() == 0)
        return;
    m_sink = &sink;
    const auto chunk = static_cast<std::uint32_t>(m_work[0].size());
    // Longer blocks go through in pieces: 1200 frames with a work size of 512 become 512, 512 and
    // 176. The copy is needed because the separator takes a writable view and the input is const.
    for (std::uint32_t done = 0; done < stereo.frames;) {
        const std::uint32_t n = std::min(chunk, stereo.frames - done);
        for (std::uint32_t c = 0; c < 2; ++c)
            std::copy_n(stereo.ChannelPointers()[std::min(c, stereo.ChannelCount() - 1)] + done, n, m_work[c].data());
        float* channels[2] = {m_work[0].data(), m_work[1].data()};
        m_separator->Process(DSP::MultichannelBufferView<float>(2, n, channels), m_callbacks);
        done += n;
    }
    m_sink = nullptr;
}

DSP::VocalSeparatorFactory MakeVocalSeparatorFactory(const SpectralSourceSeparatorOptions& options,
                                                     OnnxRuntime::Loader& loader)
{
    // The options are copied, the loader is only referenced and must outlive the factory.
    return [options, &loader](float rate, std::uint32_t maxBlock,
                              DSP::ElementHost* host) -> std::unique_ptr<DSP::VocalSeparator> {
        try {
            // This build may have no model at all: say so once, not at every new set of modules.
            auto& resources = Util::ResourceManager::Instance();
            resources.LoadModuleResources("XqResEmbed");
            const std::string model = options.modelPath + ".onnx";
            if (options.backend == 1 && resources.Find(XqCore::Private::String(model.c_str())).empty()) {
                // One flag for the whole process: if factories with different models exist, only
                // the first missing model is logged.
                static std::once_flag logged;
                std::call_once(logged, [&model] { OnnxRuntime::Log("no vocal separation: \"" + model + "\" is not among the resources"); });
                return nullptr;
            }
            SeparatorConfig config;
            config.options = options;
            // The cap keeps the conversion to a signed 32-bit number in range.
            config.maxBlockSize = static_cast<std::int32_t>(std::min<std::uint32_t>(maxBlock, 1u << 20));
            config.midSide = true;
            auto separator = std::make_unique<SpectralSourceSeparator>(rate, 2, config,
                                                                       MakeInferenceInstances(2, options, loader));
            if (!separator->HasUsableInstances())
                return nullptr; // the inference said why
            // The host only decides the form: without one, separation runs in the caller's thread.
            // The pointer is not kept.
            if (host == nullptr)
                return std::make_unique<InlineVocalSeparator>(std::move(separator), maxBlock);
            return std::make_unique<BackgroundVocalSeparator>(std::move(separator), maxBlock);
        } catch (const std::exception& e) {
            // Also reached when a constructor throws, for instance because the worker thread did
            // not start; callers see null and no exception.
            OnnxRuntime::Log(std::string("no vocal separation: ") + e.what());
            return nullptr;
        }
    };
}

void InstallVocalSeparatorFactory()
{
    DSP::SetVocalSeparatorFactory(MakeVocalSeparatorFactory(DefaultSeparatorOptions()));
}

} // namespace SourceSeparationTwo
