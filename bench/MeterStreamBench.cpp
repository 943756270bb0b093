// One meter batch end to end between two instances: A's provider emits, A's publisher encodes and
// sends it through its message client on the stand-in multiplexer, B's subscriber decodes it and
// B's remote provider emits it to a reader. The batch is what a 60 Hz service of the smooth audio
// streamer carries (one 1024-frame stereo data-stream record) or of the loudness meter (three
// single values). Reported per message: time, heap allocations, and the share of a 16.7 ms frame.
// The peer does the least the same message needs: msgpack-cxx packs the records into an array of
// bin, the bytes are copied once, and msgpack-cxx unpacks and converts them back.
#include "XqBase/common/CheckedValue.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/MeterSubscriberSentry.h"
#include "messaging/IPCInterfaceImpl.h"
#include "messaging/MeterResultRecords.h"
#include "tools/testsupport/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using XqCore::Private::String;
constexpr double kFrameMs = 1000.0 / 60.0;

// Answers the metadata queries with constants and ignores subscriber counts. It produces nothing
// by itself: RunBatch emits on its resultsSignal directly, so the benchmark decides when a batch
// leaves.
template <class R> class BenchProvider final : public DSP::Meter::MeterResultProvider<R> {
public:
    void AddSubscriber() override {}
    void RemoveSubscriber() override {}
    String GetName() const override { return "Stream"; }
    DSP::ChannelConfig GetChannelConfig() const override { return DSP::kConfigStereo; }
    float GetSamplingRate() const override { return 48000.0f; }
    std::uint32_t GetDecimation() const override { return 1; }
};

std::shared_ptr<IPC::MessageClient_SharedDataMux> Client()
{
    // Each call makes a separate client. TwoInstances calls this twice, so the two interfaces
    // share no client object and a batch has to pass through the multiplexer.
    return std::make_shared<IPC::MessageClient_SharedDataMux>(
        44100.0f, 2, IPC::MessageClient_SharedDataMux::EnterFunction(),
        IPC::MessageClient_SharedDataMux::SuspendFunction(), XqCore::Private::String(XQ_DATAMUX_LIBRARY));
}

DSP::Meter::DataStreamResult StreamBatchRecord()
{
    DSP::Meter::DataStreamResult r;
    // One stream at index 0 with two channels of 1024 frames. The peer benchmark copies the same
    // index, name and channel count by hand, so change both together.
    r.Setup({{0, "SmoothAudioDataStream"}}, {{0, 2}}, 1024);
    auto& buffer = *r.m_mapIndexToData.at(0);
    for (std::uint32_t c = 0; c < buffer.channelCount; ++c)
        for (std::uint32_t i = 0; i < buffer.frameCount; ++i)
            buffer.channelPointers[c][i] = static_cast<float>(std::sin(0.01 * (i + 7 * c)));
    r.sampleTime = 123456;
    return r;
}

std::vector<DSP::Meter::SingleValueResult> LoudnessBatch()
{
    std::vector<DSP::Meter::SingleValueResult> batch(3);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        // Gives -14.25, -15.25 and -16.25, which a float holds exactly. The 800 frames below are
        // one 60 Hz frame at 48 kHz.
        batch[i].fValue = -14.25f - static_cast<float>(i);
        batch[i].uSampleFrames = 800;
    }
    return batch;
}

// Two instances' interfaces over two clients of the multiplexer, A serving `provider` at "m.s".
template <class R> struct TwoInstances {
    TwoInstances()
    {
        // The key path "m.s" resolves in two steps, treeA to metersA to the provider. The entries
        // are pointers to members, so metersA can be filled after it is entered here, and this
        // object must stay where it was built.
        treeA.emplace("m", Controller::KVCAny(static_cast<Controller::KVCObject*>(&metersA)));
        metersA.emplace("s", Controller::KVCAny(static_cast<Controller::KVCObject*>(&provider)));
        const auto accept = [](Context::IPCInterface&, Util::Uuid) { return true; };
        // The shared_ptr is made from an empty owner and a raw address, so it is non-null but owns
        // nothing and will not delete the member. The tree therefore has to outlive the interface.
        a = std::make_unique<Context::IPCInterfaceImpl>(
            std::shared_ptr<Controller::KeyValueCoding>(std::shared_ptr<void>(), &treeA), Client(),
            std::vector<String>{"n"}, accept);
        b = std::make_unique<Context::IPCInterfaceImpl>(
            std::shared_ptr<Controller::KeyValueCoding>(std::shared_ptr<void>(), &treeB), Client(),
            std::vector<String>{"n"}, accept);
        // A record type other than DataStreamResult is requested as a single-value stream; a third
        // kind of record needs its own case here.
        const auto kind = std::is_same_v<R, DSP::Meter::DataStreamResult>
                              ? Context::IPCRequestKind::DataStream
                              : Context::IPCRequestKind::SingleValueStream;
        // A has to exist before this point, since its publisher UUID is the address B subscribes
        // to. Without a subscription there is no remote provider to read from, so construction
        // stops with an exception before any timing starts.
        subscription = b->Subscribe(a->GetPublisherUUID(), {kind, "m.s"});
        if (!subscription)
            throw std::runtime_error("the stand-in multiplexer did not connect the instances");
        auto* remote = subscription->template Get<DSP::Meter::MeterResultProvider<R>>();
        reader = DSP::Meter::MeterSubscriberSentry::Make(remote);
        // Counts records, not batches: one loudness batch adds 3. RunBatch compares this total
        // with what it emitted. The handler captures this, and lifetime bounds the connection.
        remote->resultsSignal.Connect(
            lifetime, [this](boost::any*, const std::vector<R*>& results) { received += results.size(); });
    }

    // Declaration order matters: members are destroyed in reverse, so the connection, reader and
    // subscription go first, then the interfaces, and last the provider and maps they point to.
    Controller::KeyValueCodingMap treeA, metersA, treeB;
    BenchProvider<R> provider;
    std::unique_ptr<Context::IPCInterfaceImpl> a, b;
    std::shared_ptr<Context::IPCSubscription> subscription;
    std::shared_ptr<DSP::Meter::MeterSubscriberSentry> reader;
    Trackable lifetime;
    std::size_t received = 0;
};

// Per message: heap allocations, and the time as a share of one 60 Hz frame.
void Report(benchmark::State& state, std::size_t allocations, std::chrono::nanoseconds elapsed)
{
    const auto n = static_cast<double>(state.iterations());
    state.counters["allocs_per_msg"] = static_cast<double>(allocations) / n;
    // Nanoseconds per message over the nanoseconds in a frame. A message of 100 µs gives 100,000 /
    // 16,666,667, or about 0.6 percent.
    state.counters["frame_share_pct"] = static_cast<double>(elapsed.count()) / n / (kFrameMs * 1e6) * 100.0;
}

// The batch holds plain pointers; the caller keeps the records alive until this returns.
// Connecting the instances happens before the loop and is not timed.
template <class R> void RunBatch(benchmark::State& state, std::vector<R*> batch)
{
    TwoInstances<R> instances;
    std::size_t allocations = 0;
    std::chrono::nanoseconds elapsed{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        XqTest::AllocationCounter counter;
        // This single call is the whole measured path, from A's provider to the counting handler
        // on B.
        instances.provider.resultsSignal.Emit(nullptr, batch);
        allocations += counter.Count();
        elapsed += std::chrono::steady_clock::now() - start;
    }
    // Checked straight after the loop with no waiting, so delivery must have finished by then.
    // With three records and 1000 iterations, received must be 3000.
    if (instances.received != batch.size() * state.iterations())
        state.SkipWithError("a batch did not arrive");
    Report(state, allocations, elapsed);
}

void BM_StreamBatch_Instances(benchmark::State& state)
{
    DSP::Meter::DataStreamResult record = StreamBatchRecord();
    RunBatch<DSP::Meter::DataStreamResult>(state, {&record});
}

void BM_LoudnessBatch_Instances(benchmark::State& state)
{
    std::vector<DSP::Meter::SingleValueResult> batch = LoudnessBatch();
    // The pointers refer to elements of the local vector, which must not grow or go away while
    // RunBatch runs.
    RunBatch<DSP::Meter::SingleValueResult>(state, {&batch[0], &batch[1], &batch[2]});
}

struct PeerBuffer {
    std::int32_t numChannels = 0;
    // A pointer and a size without ownership; packing reads the bytes from wherever they live.
    msgpack::type::raw_ref rawData;
    MSGPACK_DEFINE_MAP(numChannels, rawData);
};
struct PeerStream {
    std::map<std::uint32_t, std::string> m_mapIndexToID;
    std::map<std::uint32_t, PeerBuffer> m_mapIndexToData;
    std::optional<std::int64_t> uSampleTimestamp;
    std::int64_t m_runningSettleCount = 0;
    // Packs a map keyed by the member names, so the names travel in each record and renaming a
    // member changes the message and its size. An empty optional is packed as nil.
    MSGPACK_DEFINE_MAP(m_mapIndexToID, m_mapIndexToData, uSampleTimestamp, m_runningSettleCount);
};
struct PeerSingle {
    float fValue = 0;
    std::uint32_t uSampleFrames = 0;
    MSGPACK_DEFINE_MAP(fValue, uSampleFrames);
};

// Times and counts allocations in the same way as RunBatch, so the counters of the two sides can
// be compared.
template <class Peer> void RunPeer(benchmark::State& state, const std::vector<Peer>& batch)
{
    std::size_t allocations = 0;
    std::chrono::nanoseconds elapsed{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        XqTest::AllocationCounter counter;
        msgpack::sbuffer message;
        msgpack::packer<msgpack::sbuffer> packer(message);
        // Writes only the array header. The loop must then append exactly batch.size() elements
        // for the message to be well formed.
        packer.pack_array(static_cast<std::uint32_t>(batch.size()));
        for (const Peer& p : batch) {
            // Each record is packed into its own buffer first, because the bin header needs the
            // byte length before the body.
            msgpack::sbuffer record;
            msgpack::pack(record, p);
            packer.pack_bin(static_cast<std::uint32_t>(record.size()));
            packer.pack_bin_body(record.data(), static_cast<std::uint32_t>(record.size()));
        }
        const std::vector<char> delivered(message.data(), message.data() + message.size());
        // The handle owns the memory behind the unpacked objects, so it has to live until the loop
        // below has read the elements.
        const msgpack::object_handle outer = msgpack::unpack(delivered.data(), delivered.size());
        std::vector<Peer> received;
        for (const msgpack::object& element : outer.get().via.array) {
            // Reads the bin member without checking the element's type, relying on the packing
            // above having written nothing but bins.
            const msgpack::object_handle inner = msgpack::unpack(element.via.bin.ptr, element.via.bin.size);
            received.push_back(inner.get().as<Peer>());
        }
        benchmark::DoNotOptimize(received.data());
        allocations += counter.Count();
        elapsed += std::chrono::steady_clock::now() - start;
    }
    Report(state, allocations, elapsed);
}

void BM_StreamBatch_MsgpackPeer(benchmark::State& state)
{
    const DSP::Meter::DataStreamResult record = StreamBatchRecord();
    const auto& buffer = *record.m_mapIndexToData.at(0);
    PeerStream peer;
    peer.m_mapIndexToID[0] = "SmoothAudioDataStream";
    peer.m_mapIndexToData[0].numChannels = 2;
    // Refers to the record's sample storage without copying it, so record must outlive the peer.
    // The factor 4 turns a count of floats into bytes: 2048 samples make 8192.
    peer.m_mapIndexToData[0].rawData =
        msgpack::type::raw_ref(reinterpret_cast<const char*>(buffer.samples.data()),
                               static_cast<std::uint32_t>(buffer.samples.size() * 4));
    peer.uSampleTimestamp = 123456;
    RunPeer(state, std::vector<PeerStream>{peer});
}

void BM_LoudnessBatch_MsgpackPeer(benchmark::State& state)
{
    std::vector<PeerSingle> batch;
    // Built from the same three values as the instance benchmark, so both sides carry equal
    // numbers.
    for (const auto& r : LoudnessBatch())
        batch.push_back(PeerSingle{r.fValue, r.uSampleFrames});
    RunPeer(state, batch);
}

} // namespace

BENCHMARK(BM_StreamBatch_Instances);
BENCHMARK(BM_StreamBatch_MsgpackPeer);
BENCHMARK(BM_LoudnessBatch_Instances);
BENCHMARK(BM_LoudnessBatch_MsgpackPeer);
