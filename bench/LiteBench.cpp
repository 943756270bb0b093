// Lite protocol messages: a Set request decoded, an Event and a listing of 1000 paths encoded,
// beside msgpack-cxx's own packing and conversion of MSGPACK_DEFINE_MAP structs of the same
// fields; and one Get answered by a publisher over a small tree.
#include "controller/ParamMemory.h"
#include "messaging/LiteMessages.h"
#include "messaging/LitePublisher.h"

#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include <string>
#include <tuple>
#include <vector>

namespace {

namespace In = RKVCLite::SubscriberToPublisherMessages;
namespace Out = RKVCLite::PublisherToSubscriberMessages;

// The macro uses the member names as map keys, and this struct is filled from a packet the Lite
// encoder wrote. A renamed member would no longer find its key and would stay empty without an
// error.
struct PeerSet {
    std::string kvcPath;
    std::string type;
    std::vector<char> value;
    MSGPACK_DEFINE_MAP(kvcPath, type, value);
};

struct PeerEvent {
    std::string kvcPath;
    std::vector<char> eventData;
    MSGPACK_DEFINE_MAP(kvcPath, eventData);
};

struct PeerPaths {
    std::string rootKVCPath;
    std::vector<std::tuple<std::string, std::string>> paths;
    MSGPACK_DEFINE_MAP(rootKVCPath, paths);
};

// Packs a two-element array of index and record, the same shape the decoding peer below takes
// apart. The copy into a vector gives the peer the same result type as the Lite encoder.
template <class T> std::vector<char> PeerEncode(int index, const T& record)
{
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, std::make_tuple(index, record));
    return std::vector<char>(buffer.data(), buffer.data() + buffer.size());
}

// Encoded once at start-up and read by both decoding benchmarks, so they work on identical bytes.
const std::vector<char> kSetPacket =
    RKVCLite::EncodeMessage(In::Message(In::Set{"eq.band3.gain", "float", {0, 0, 0, 0x3f}}));

const Out::GetPathsResult& Listing()
{
    // Built on the first call and kept, so the reference stays valid. Entry 237, for example, is
    // "module23.param7".
    static const Out::GetPathsResult listing = [] {
        Out::GetPathsResult r;
        for (int i = 0; i < 1000; ++i)
            r.paths.emplace_back("module" + std::to_string(i / 10) + ".param" + std::to_string(i % 10), "float");
        return r;
    }();
    return listing;
}

void BM_SetDecode_Lite(benchmark::State& state)
{
    for (auto _ : state) {
        auto message = RKVCLite::DecodeMessage(kSetPacket);
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSetPacket.size()));
}

void BM_SetDecode_MsgpackDefineMap(benchmark::State& state)
{
    for (auto _ : state) {
        // The handle owns the memory the unpacked object points into, so it has to outlive every
        // use of o.
        const msgpack::object_handle handle = msgpack::unpack(kSetPacket.data(), kSetPacket.size());
        const msgpack::object& o = handle.get();
        // Element 0 is the message index and element 1 the map of fields. Neither the type nor the
        // length is checked, which relies on the packet coming from the encoder above.
        const int index = o.via.array.ptr[0].as<int>();
        PeerSet set = o.via.array.ptr[1].as<PeerSet>();
        benchmark::DoNotOptimize(index);
        benchmark::DoNotOptimize(set);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSetPacket.size()));
}

void BM_EventEncode_Lite(benchmark::State& state)
{
    // The message is built before the loop, so only its encoding is timed.
    const Out::Message event(Out::Event{"eq.band3.gain", {0, 0, 0, 0x3f}});
    for (auto _ : state) {
        std::vector<char> out = RKVCLite::EncodeMessage(event);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_EventEncode_MsgpackDefineMap(benchmark::State& state)
{
    const PeerEvent event{"eq.band3.gain", {0, 0, 0, 0x3f}};
    for (auto _ : state) {
        // Any index from 0 to 127 packs into a single byte, so its value does not affect the size
        // of the output.
        std::vector<char> out = PeerEncode(1, event);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_PathsEncode_Lite(benchmark::State& state)
{
    const Out::Message listing(Listing());
    for (auto _ : state) {
        std::vector<char> out = RKVCLite::EncodeMessage(listing);
        benchmark::DoNotOptimize(out.data());
    }
    // An item is one listed path. The 1000 repeats the loop bound in Listing and has to change
    // with it.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1000));
}

void BM_PathsEncode_MsgpackDefineMap(benchmark::State& state)
{
    PeerPaths peer;
    // Copies the shared listing before timing starts, so both encoders write the same strings.
    for (const auto& [path, type] : Listing().paths)
        peer.paths.emplace_back(path, type);
    for (auto _ : state) {
        std::vector<char> out = PeerEncode(5, peer);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1000));
}

// A whole request: decode, look-up, delegate, reply encoded and sent.
void BM_PublisherGet(benchmark::State& state)
{
    Controller::FloatParamMemory gain(0.5f, {0.0f, 1.0f});
    // The maps are linked from the leaf upwards through pointers to these locals, so that
    // "eq.band3.gain" resolves root, eq, band and then gain. All of them are declared before the
    // publisher and are therefore destroyed after it.
    Controller::KeyValueCodingMap band, eq, root;
    band.emplace("gain", Controller::KVCAny(static_cast<Controller::KVCObject*>(&gain)));
    eq.emplace("band3", Controller::KVCAny(static_cast<Controller::KVCObject*>(&band)));
    root.emplace("eq", Controller::KVCAny(static_cast<Controller::KVCObject*>(&eq)));
    std::size_t sent = 0;
    // The callback stands in for a transport and only adds up the reply sizes. It captures sent by
    // reference, so sent must outlive the publisher.
    auto publisher = RKVCLite::Publisher::Create(&root, [&sent](array_ref<char> bytes) { sent += bytes.size(); });
    // Encoding the request belongs to the subscriber's side, so it is done once and left out of
    // the timing.
    const std::vector<char> request = RKVCLite::EncodeMessage(In::Message(In::Get{"eq.band3.gain", "float"}));
    for (auto _ : state)
        publisher->ReceiveMessageFromSubscriber(request);
    benchmark::DoNotOptimize(sent);
}

} // namespace

BENCHMARK(BM_SetDecode_Lite);
BENCHMARK(BM_SetDecode_MsgpackDefineMap);
BENCHMARK(BM_EventEncode_Lite);
BENCHMARK(BM_EventEncode_MsgpackDefineMap);
BENCHMARK(BM_PathsEncode_Lite);
BENCHMARK(BM_PathsEncode_MsgpackDefineMap);
BENCHMARK(BM_PublisherGet);
