// Runs the multiplexer client in a process of its own, since the library is loaded once per
// process, and prints what it saw as "key=value" lines for the tests to judge.
//
//   RegistryProbe locate [--path P | --empty-path] [--then-install FROM TO]
//   RegistryProbe operations --path P
//   RegistryProbe threads --path P
//
// locate: the library the first Registry loaded, and with --then-install what a second Registry
// does once a library has been put at TO. operations: every operation once, with what the
// callbacks received. threads: eight threads constructing the first Registries at once.
#include "PluginCore/Context/SharedDataMuxRegistry.h"

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <latch>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using SharedDataMux::Registry;
using XqCore::Private::String;

// The names Unbound asks the Registry about. A name left out here would never be reported as
// unbound.
constexpr const char* kEntryPoints[] = {"GetDataInput", "GetSamplingRate", "GetChannelCount", "CreateRegistry",
                                        "GetProperties", "GetSources", "PostAudioData", "PostSettle",
                                        "PostMessageData", "RegisterSink", "RegisterSource", "SetProperty",
                                        "Subscribe", "UnregisterSink", "UnregisterSource", "Unsubscribe"};

void Print(const std::string& key, const std::string& value)
{
    std::cout << key << '=' << value << '\n';
}

// Puts commas between items, so "a" and "b" give "a,b" and an empty list gives an empty value.
// Items are not escaped.
std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

// The loaded objects of the process whose file name holds "DataMux" or "Mux".
std::string MappedLibraries()
{
    std::vector<std::string> names;
    // The lambda captures nothing, since it must convert to a plain C callback; the vector travels
    // through the void pointer instead. Returning 0 keeps the walk going, as another value would
    // stop it.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            // A std::string must not be built from a null pointer, so a missing name becomes an
            // empty one.
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("Mux") != std::string::npos)
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &names);
    return Join(names);
}

// An empty result means that every listed entry point is bound.
std::string Unbound()
{
    std::vector<std::string> names;
    for (const char* name : kEntryPoints)
        if (!Registry::IsBound(name))
            names.emplace_back(name);
    return Join(names);
}

// Prints "none" for a missing identifier, which keeps it apart from a real 0.
std::string Optional(const std::optional<std::uint32_t>& id)
{
    return id ? std::to_string(*id) : "none";
}

// Records source events in order of arrival. The vector has no lock, which suits the scripted
// library because it calls back inside the raising call, on the same thread.
struct Sink final : SharedDataMux::DataSink {
    std::vector<std::string> events;
    void OnSourceAdded(std::uint32_t id) override { events.push_back("added:" + std::to_string(id)); }
    void OnSourceRemoved(std::uint32_t id) override { events.push_back("removed:" + std::to_string(id)); }
    void OnSourceEvent2(std::uint32_t id) override { events.push_back("event2:" + std::to_string(id)); }
};

struct Subscriber final : SharedDataMux::DataSinkSubscriber {
    // Must be set before audio is posted; a block whose pointer differs from it is recorded as
    // "/other".
    const void* expectedData = nullptr;
    std::vector<std::string> audio;
    std::vector<std::string> messages;
    std::vector<std::string> events;

    void OnAudioData(std::uint32_t, SharedDataMux::AudioBlock& block, std::uint32_t channelCount,
                     std::uint32_t frameCount, std::uint64_t value) override
    {
        // Frames come first in the text although channels come first in the parameters: 16 frames
        // of 2 channels with value 5, the expected pointer and the flag set read "16/2/5/data/on".
        audio.push_back(std::to_string(frameCount) + "/" + std::to_string(channelCount) + "/" + std::to_string(value) +
                        (block.data == expectedData ? "/data" : "/other") + (block.flag ? "/on" : "/off"));
    }
    void OnMessageData(std::uint32_t, String name, std::span<const std::uint8_t> payload) override
    {
        // Throws before recording anything, so this message does not appear in the list.
        // Operations uses it to see whether the exception travels back to the poster.
        if (name == String("throw"))
            throw std::runtime_error("thrown by a subscriber");
        // The payload is copied into a string because a span does not own its bytes.
        messages.push_back(name.StdString() + ":" + std::string(payload.begin(), payload.end()));
    }
    void OnOtherEvent(std::uint32_t) override { events.emplace_back("other"); }
    void OnEvent0(std::uint32_t) override { events.emplace_back("e0"); }
    void OnEvent1(std::uint32_t) override { events.emplace_back("e1"); }
    void OnEvent2(std::uint32_t) override { events.emplace_back("e2"); }
};

// An extra function of a scripted stand-in library that the Registry has loaded; null for others.
template <class F> F TestHook(const std::string& library, const char* name)
{
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so looking for a
    // hook cannot add a load of its own.
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return nullptr;
    // Null when the library has no such symbol, so callers test the result before using it.
    const auto function = reinterpret_cast<F>(dlsym(module, name));
    // Gives back the reference that dlopen added. The returned pointer stays usable only while the
    // Registry keeps the library loaded.
    dlclose(module);
    return function;
}

// Bytes the heap holds (glibc's count; sanitizer runtimes answer 0 and judge leaks themselves).
std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

int Locate(const XqCore::Private::checked_value<String>& path, const char* installFrom, const char* installTo)
{
    // Lives until the function returns, so the second Registry below is built while this one still
    // exists.
    Registry first(1, path, false);
    Print("path", Registry::LoadedLibraryPath().StdString());
    Print("loaded", Registry::IsLibraryLoaded() ? "1" : "0");
    Print("handle", first.GetHandle() ? "1" : "0");
    Print("mapped", MappedLibraries());
    if (installFrom) {
        // The error_code overload reports a failed copy without throwing, which gives it exit code
        // 3 instead of the 1 used for exceptions.
        std::error_code error;
        std::filesystem::copy_file(installFrom, installTo, std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return 3;
        // Declared before the second Registry and therefore destroyed after it.
        Subscriber subscriber;
        Registry second(1, path, false);
        Print("second.handle", second.GetHandle() ? "1" : "0");
        // These calls are made whether or not the second handle is null, so the report also shows
        // what a Registry without a handle answers.
        Print("second.sources", std::to_string(second.GetSources().size()));
        Print("second.subscribe", second.Subscribe(1, 1, &subscriber) ? "1" : "0");
        Print("second.mapped", MappedLibraries());
    }
    return 0;
}

int Operations(const std::string& path)
{
    Registry registry(1, XqCore::Private::checked_value<String>(String(path)), false);
    Print("handle", registry.GetHandle() ? "1" : "0");
    Print("unbound", Unbound());

    const auto source = registry.RegisterSource(48000.0f, 6);
    Print("source", Optional(source));
    // 11 is the first source identifier the scripted library hands out, and 12 below is its sink
    // identifier. They let the remaining calls run with plausible numbers when registration
    // returned nothing.
    const std::uint32_t sourceId = source.value_or(11);
    Print("rate", std::to_string(registry.GetSamplingRate(sourceId)));
    Print("channels", std::to_string(registry.GetChannelCount(sourceId)));
    Sink sink;
    const auto sinkId = registry.RegisterSink(&sink);
    Print("sink", Optional(sinkId));

    registry.SetProperty(sourceId, String("k"), String("v"));
    std::vector<std::string> properties;
    // The scripted library answers with key "a" twice and with a null key, so this output shows
    // what the client makes of both.
    for (const auto& [key, value] : registry.GetProperties(sourceId))
        properties.push_back(key.StdString() + ":" + value.StdString());
    Print("properties", Join(properties));
    std::vector<std::string> sources;
    for (std::uint32_t id : registry.GetSources())
        sources.push_back(std::to_string(id));
    Print("sources", Join(sources));

    // Every block the library hands over is freed once: the heap is where it was after many calls.
    (void)registry.GetSources();
    (void)registry.GetProperties(sourceId);
    // Measured after one round of both calls, so that memory kept from first use is not counted as
    // growth.
    const std::size_t heapBefore = HeapInUse();
    // Repetition makes a leak stand out: losing the scripted library's 16-byte source block each
    // time would add at least 32000 bytes.
    for (int i = 0; i < 2000; ++i) {
        (void)registry.GetSources();
        (void)registry.GetProperties(sourceId);
    }
    Print("heapGrowth", std::to_string(HeapInUse() - heapBefore));

    Subscriber subscriber;
    Print("subscribe", registry.Subscribe(sourceId, sinkId.value_or(12), &subscriber) ? "1" : "0");
    const std::unique_ptr<SharedDataMux::DataInput> input = registry.GetDataInput(sourceId);
    Print("input", input ? "1" : "0");
    // An input made by hand without a registry posts nothing.
    int marker = 0;
    // Only the address of marker matters; it shows whether the pointer arrives unchanged.
    subscriber.expectedData = &marker;
    // Had this input posted its audio, "16/2/5/data/on" would appear in the audio list.
    const SharedDataMux::DataInput orphan(&marker, nullptr, sourceId);
    orphan.PostAudioData({&marker, true}, 2, 16, 5);
    orphan.PostMessageData(String("orphan"), {});
    orphan.PostSettle();
    if (input) {
        // The value needs more than 32 bits: it must print as 4294967301, and a cut to 32 bits
        // would print 5. The two frame counts are neighbours, so a limit between them would show
        // in the audio list.
        for (std::uint32_t frames : {8192u, 8193u})
            input->PostAudioData({&marker, true}, 2, frames, 0x100000005ull);
        const std::string abc = "abc";
        // The length 3 leaves out the terminating zero.
        input->PostMessageData(String("hello"), std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), 3));
        bool escaped = false;
        try {
            input->PostMessageData(String("throw"), {});
        } catch (...) {
            escaped = true;
        }
        Print("escaped", escaped ? "1" : "0");
        input->PostSettle();
    }
    // Found only in the scripted library. It raises codes 0 to 3 for the sink and then the
    // subscriber, followed by a message with a null name, and must run before the lists are
    // printed below.
    const auto raise = TestHook<void (*)(std::uint32_t)>(path, "ScriptedRaise");
    if (raise)
        raise(sourceId);
    // Read before Unsubscribe, so the later calls are not in the count. ScriptedRaise and this
    // hook do not add to it.
    if (const auto calls = TestHook<int (*)()>(path, "ScriptedCalls"))
        Print("calls", std::to_string(calls()));
    Print("unsubscribe", registry.Unsubscribe(sourceId, sinkId.value_or(12)) ? "1" : "0");
    Print("audio", Join(subscriber.audio));
    Print("messages", Join(subscriber.messages));
    Print("events", Join(subscriber.events));
    Print("sinkEvents", Join(sink.events));
    // A sink registered without an object gets its events dropped.
    if (raise && registry.RegisterSink(nullptr)) {
        // Getting past this call is the result, since using the null sink would crash before the
        // line is printed. The event lists are already out, so anything added to them now does not
        // reach the report.
        raise(sourceId);
        Print("nullSink", "survived");
    }
    if (sinkId)
        registry.UnregisterSink(*sinkId);
    if (source)
        registry.UnregisterSource(*source);
    return 0;
}

int Threads(const std::string& path)
{
    constexpr int kThreads = 8;
    // Holds the threads until the last has arrived, so that the first constructions overlap as
    // much as possible.
    std::latch start(kThreads);
    // Sized in advance so that each thread writes its own slot; no lock is needed because the
    // vectors do not grow.
    std::vector<std::unique_ptr<Registry>> registries(kThreads);
    std::vector<std::optional<std::uint32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            registries[i] = std::make_unique<Registry>(1, XqCore::Private::checked_value<String>(String(path)), false);
            ids[i] = registries[i]->RegisterSource(48000.0f, 2);
        });
    // The joins must come before the slots are read: they make the threads' writes visible here.
    for (std::thread& thread : threads)
        thread.join();
    int handles = 0;
    // A set, so that a repeated identifier counts once. The scripted library numbers sources from
    // 11 up, so eight successful registrations give 11 to 18 and a size of 8.
    std::set<std::uint32_t> distinct;
    for (int i = 0; i < kThreads; ++i) {
        handles += registries[i]->GetHandle() ? 1 : 0;
        if (ids[i])
            distinct.insert(*ids[i]);
    }
    Print("handles", std::to_string(handles));
    Print("ids", std::to_string(distinct.size()));
    Print("unbound", Unbound());
    // The scripted library counts its loads in this variable from a constructor. It is read after
    // the joins, when these threads can no longer be changing the environment.
    const char* loads = std::getenv("XQ_SCRIPTED_LOADS");
    Print("loads", loads ? loads : "0");
    return 0;
}

} // namespace

// Exit codes: 0 for a finished run, 1 for an exception, 2 for wrong arguments and 3 for a failed
// copy in Locate.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    // Each line as it comes, so that a report cut short by a crash shows how far it got.
    std::cout << std::unitbuf;
    const std::string mode = argv[1];
    // Stays default-constructed when no path option is given, while --empty-path wraps an empty
    // String, so the two reach the Registry as separate cases.
    XqCore::Private::checked_value<String> path;
    const char* installFrom = nullptr;
    const char* installTo = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // An option whose value is missing fails the bounds test and falls through to the final
        // else: "--path" as the last argument ends with 2.
        if (option == "--path" && i + 1 < argc)
            path = XqCore::Private::checked_value<String>(String(argv[++i]));
        else if (option == "--empty-path")
            path = XqCore::Private::checked_value<String>(String());
        else if (option == "--then-install" && i + 2 < argc) {
            installFrom = argv[++i];
            installTo = argv[++i];
        } else
            return 2;
    }
    try {
        if (mode == "locate")
            return Locate(path, installFrom, installTo);
        // Without a valid path this mode and the next match nothing, and control reaches the final
        // return of 2.
        if (mode == "operations" && path.IsValid())
            return Operations(path.value.StdString());
        if (mode == "threads" && path.IsValid())
            return Threads(path.value.StdString());
    } catch (const std::exception& error) {
        std::cerr << "RegistryProbe: " << error.what() << '\n';
        return 1;
    }
    return 2;
}
