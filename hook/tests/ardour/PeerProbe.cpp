// Preloaded into a host process by peers.sh: one more client of the instances' data multiplexer
// that asks every instance, as a peer would, for its name and for the list of other instances it
// offers ("oqagent.available-connections"), and writes what they answer to $XQ_PEER_PROBE_OUT
// (replaced twice a second). It publishes nothing, so no instance lists it. The multiplexer is the
// one the core loaded, $XQ_PEER_PROBE_DATAMUX; the probe never loads it first.
#include "platform/datamux/DataMuxApi.h"

#include <dlfcn.h>
#include <msgpack.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace XqDataMux;
using Uuid = std::array<char, 16>;

struct Library {
    CreateRegistryFn createRegistry;
    GetSourcesFn getSources;
    GetDataInputFn getDataInput;
    RegisterSourceFn registerSource;
    RegisterSinkFn registerSink;
    SubscribeFn subscribe;
    PostMessageDataFn postMessageData;
};

// Answers collected while the probe's own post is delivered; other threads' messages are ignored.
struct Answers {
    std::vector<Uuid> uuids;
    std::vector<std::string> values;
};
thread_local Answers* tCollecting = nullptr;

std::atomic<bool> gStop{false};
// A pointer, initialised before any constructor of this library runs: a std::thread object here
// would be initialised only after Start() had stored the running thread in it.
std::thread* gThread = nullptr;
std::mutex gStopping;
void Stop();

std::string MapText(const msgpack::object& map, const char* key)
{
    if (map.type != msgpack::type::MAP)
        return {};
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        const msgpack::object_kv& kv = map.via.map.ptr[i];
        if (kv.key.type == msgpack::type::STR && kv.key.as<std::string>() == key) {
            if (kv.val.type == msgpack::type::BIN)
                return std::string(kv.val.via.bin.ptr, kv.val.via.bin.size);
            if (kv.val.type == msgpack::type::STR)
                return kv.val.as<std::string>();
        }
    }
    return {};
}

void OnMessage(std::uint32_t, const char* name, const ByteRange* payload, void*)
{
    Answers* answers = tCollecting;
    if (!answers || !name || !payload || !payload->data)
        return;
    try {
        const msgpack::object_handle handle =
            msgpack::unpack(reinterpret_cast<const char*>(payload->data), payload->size);
        const std::string message = name;
        if (message == "rkvc.uuid") {
            const std::string uuid = MapText(handle.get(), "uuid");
            if (uuid.size() == 16) {
                Uuid id;
                std::copy(uuid.begin(), uuid.end(), id.begin());
                answers->uuids.push_back(id);
            }
        } else if (message == "rkvc.got") {
            // The value is one msgpack str.
            const std::string value = MapText(handle.get(), "value");
            const msgpack::object_handle text = msgpack::unpack(value.data(), value.size());
            if (text.get().type == msgpack::type::STR)
                answers->values.push_back(text.get().as<std::string>());
        }
    } catch (...) {
    }
}

void OnAudio(std::uint32_t, const void*, int, std::uint32_t, std::uint32_t, std::uint64_t, void*) {}
void OnSubscriptionEvent(std::uint32_t, int, void*) {}
void OnSinkEvent(std::uint32_t, int, void*) {}

std::string Hex(const Uuid& id)
{
    std::string text;
    char digits[3];
    for (std::size_t i = 0; i < id.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(id[i]));
        text += digits;
    }
    return text;
}

void Probe(const std::string& muxPath, const std::string& outPath)
{
    void* module = nullptr;
    while (!gStop && !(module = dlopen(muxPath.c_str(), RTLD_NOW | RTLD_NOLOAD)))
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!module)
        return;
    const auto bind = [module](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(module, name));
        return function != nullptr;
    };
    Library lib{};
    if (!bind(lib.createRegistry, "CreateRegistry") || !bind(lib.getSources, "GetSources") ||
        !bind(lib.getDataInput, "GetDataInput") || !bind(lib.registerSource, "RegisterSource") ||
        !bind(lib.registerSink, "RegisterSink") || !bind(lib.subscribe, "Subscribe") ||
        !bind(lib.postMessageData, "PostMessageData"))
        return;
    void* registry = lib.createRegistry("KorvaneDataMux", 1);
    // The multiplexer's process-wide state, made by its first registry, is destroyed at exit before
    // this preloaded library's own destructor runs: the thread stops before that instead.
    std::atexit(Stop);
    std::uint32_t source = 0;
    std::uint32_t sink = 0;
    if (!registry || !lib.registerSource(registry, &source, 2, 48000.0f) ||
        !lib.registerSink(registry, &OnSinkEvent, nullptr, &sink))
        return;
    void* input = lib.getDataInput(registry, source);
    std::set<std::uint32_t> subscribed{source};

    const auto post = [&](const char* name, const msgpack::sbuffer& bytes, Answers& answers) {
        const ByteRange range{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
        tCollecting = &answers;
        lib.postMessageData(registry, input, source, name, &range);
        tCollecting = nullptr;
    };
    const auto get = [&](const Uuid& publisher, const std::string& path) {
        msgpack::sbuffer bytes;
        msgpack::packer<msgpack::sbuffer> pack(bytes);
        pack.pack_map(3);
        pack.pack(std::string("publisherUUID"));
        pack.pack_bin(16);
        pack.pack_bin_body(publisher.data(), 16);
        pack.pack(std::string("kvcPath"));
        pack.pack(path);
        pack.pack(std::string("type"));
        pack.pack(std::string("string"));
        Answers answers;
        post("rkvc.get", bytes, answers);
        return answers.values.empty() ? std::string() : answers.values.front();
    };

    while (!gStop) {
        std::uint32_t count = 0;
        std::uint32_t* sources = lib.getSources(registry, &std::malloc, &count);
        for (std::uint32_t i = 0; sources && i < count; ++i)
            if (subscribed.insert(sources[i]).second)
                lib.subscribe(registry, sources[i], sink, &OnAudio, &OnSubscriptionEvent, &OnMessage, nullptr);
        std::free(sources);

        msgpack::sbuffer empty;
        msgpack::packer<msgpack::sbuffer>(empty).pack_map(0);
        Answers publishers;
        post("rkvc.request_uuids", empty, publishers);
        // One line per instance: its id, its name, then the document of the instances it lists.
        std::string report;
        for (const Uuid& publisher : publishers.uuids)
            report += Hex(publisher) + "\t" + get(publisher, "veltrane2.name") + "\t" +
                      get(publisher, "oqagent.available-connections") + "\n";
        const std::string temporary = outPath + ".new";
        {
            std::ofstream out(temporary, std::ios::trunc);
            out << report;
        }
        std::rename(temporary.c_str(), outPath.c_str());
        for (int i = 0; i < 5 && !gStop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

__attribute__((constructor)) void Start()
{
    const char* mux = std::getenv("XQ_PEER_PROBE_DATAMUX");
    const char* out = std::getenv("XQ_PEER_PROBE_OUT");
    if (!mux || !out)
        return;
    gThread = new std::thread(Probe, std::string(mux), std::string(out));
    // Joined at exit before the thread checker looks for threads nobody joined.
    std::atexit(Stop);
}

__attribute__((destructor)) void Stop()
{
    std::lock_guard guard(gStopping);
    gStop = true;
    if (gThread && gThread->joinable() && gThread->get_id() != std::this_thread::get_id())
        gThread->join();
}

} // namespace
