/*
 * Exercises the multiplexer library as a client would: it is opened at run time, its entry points
 * are looked up by name, and calls go through the resulting pointers. A fixture struct holds the
 * pointers, and a listener struct records what the callbacks deliver, reached through the user
 * pointer given at registration. Posted data is checked straight after the post without waiting,
 * which relies on callbacks running on the posting thread. The last case runs in a child process,
 * because it tests what still works while that process is exiting.
 */
#include "platform/datamux/DataMuxApi.h"
#include "platform/module/DynamicLibrary.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace XqDataMux;

// The library bound by name, as a client binds it.
struct Library {
    // The pointers below lead into this module, so they may be called only while it stays loaded.
    XqPlatform::Module::DynamicLibrary module;
    // Null until bound, and still null when the library does not open, so a test asserts IsOpen
    // before its first call.
    CreateRegistryFn createRegistry = nullptr;
    GetSourcesFn getSources = nullptr;
    GetDataInputFn getDataInput = nullptr;
    GetPropertiesFn getProperties = nullptr;
    SetPropertyFn setProperty = nullptr;
    GetSamplingRateFn getSamplingRate = nullptr;
    GetChannelCountFn getChannelCount = nullptr;
    PostAudioDataFn postAudioData = nullptr;
    PostSettleFn postSettle = nullptr;
    PostMessageDataFn postMessageData = nullptr;
    RegisterSourceFn registerSource = nullptr;
    UnregisterSourceFn unregisterSource = nullptr;
    RegisterSinkFn registerSink = nullptr;
    UnregisterSinkFn unregisterSink = nullptr;
    SubscribeFn subscribe = nullptr;
    UnsubscribeFn unsubscribe = nullptr;

    // F is deduced from the field, so the cast follows the declared call shape. The name is the
    // only link to the export, and the lookup result is stored unchecked.
    template <class F> void Bind(F& f, const char* name) { f = reinterpret_cast<F>(module.Symbol(name)); }

    Library()
    {
        if (!module.Open(XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY")))
            return;
        Bind(createRegistry, "CreateRegistry");
        Bind(getSources, "GetSources");
        Bind(getDataInput, "GetDataInput");
        Bind(getProperties, "GetProperties");
        Bind(setProperty, "SetProperty");
        Bind(getSamplingRate, "GetSamplingRate");
        Bind(getChannelCount, "GetChannelCount");
        Bind(postAudioData, "PostAudioData");
        Bind(postSettle, "PostSettle");
        Bind(postMessageData, "PostMessageData");
        Bind(registerSource, "RegisterSource");
        Bind(unregisterSource, "UnregisterSource");
        Bind(registerSink, "RegisterSink");
        Bind(unregisterSink, "UnregisterSink");
        Bind(subscribe, "Subscribe");
        Bind(unsubscribe, "Unsubscribe");
    }

    // Copies the library's array into a vector and releases it here; free matches because malloc
    // was the allocator passed in.
    std::vector<std::uint32_t> Sources(void* registry) const
    {
        // Starts at a nonzero value, so an empty list can only come from the library writing 0
        // itself.
        std::uint32_t count = 99;
        std::uint32_t* ids = getSources(registry, &std::malloc, &count);
        std::vector<std::uint32_t> list(ids, ids + count);
        std::free(ids);
        return list;
    }
};

// What one sink/subscriber heard, in order.
struct Listener {
    std::vector<std::pair<std::uint32_t, int>> sinkEvents;
    std::vector<std::string> messages;
    std::vector<std::uint32_t> audioFrames;
    std::vector<int> events;

    // Static, since the library takes plain function pointers. The user pointer must be a Listener
    // that outlives the registration.
    static void OnSink(std::uint32_t source, int code, void* user)
    {
        static_cast<Listener*>(user)->sinkEvents.emplace_back(source, code);
    }
    static void OnAudio(std::uint32_t, const void*, int, std::uint32_t, std::uint32_t frames, std::uint64_t,
                        void* user)
    {
        static_cast<Listener*>(user)->audioFrames.push_back(frames);
    }
    // Receives settle values too: PostSettle with 3 adds 3 to the events.
    static void OnEvent(std::uint32_t, int code, void* user) { static_cast<Listener*>(user)->events.push_back(code); }
    static void OnMessage(std::uint32_t source, const char* name, const ByteRange* payload, void* user)
    {
        // The payload's length comes from its size, not from a terminator. For source 7, a
        // "greeting" of "hello" becomes "7:greeting:hello".
        std::string text = std::to_string(source) + ":" + name + ":" +
                           std::string(reinterpret_cast<const char*>(payload->data), payload->size);
        static_cast<Listener*>(user)->messages.push_back(text);
    }
};

TEST(DataMuxLibrary, ExportsTheSixteenEntryPointsByName)
{
    Library lib;
    ASSERT_TRUE(lib.module.IsOpen()) << lib.module.LastError();
    for (const char* name :
         {"CreateRegistry", "GetSources", "GetDataInput", "GetProperties", "SetProperty", "GetSamplingRate",
          "GetChannelCount", "PostAudioData", "PostSettle", "PostMessageData", "RegisterSource",
          "UnregisterSource", "RegisterSink", "UnregisterSink", "Subscribe", "Unsubscribe"})
        EXPECT_NE(lib.module.Symbol(name), nullptr) << name;
}

TEST(DataMuxLibrary, RegistriesOfOneNameMeetAndDeliverToSubscribers)
{
    Library lib;
    ASSERT_TRUE(lib.module.IsOpen());
    // The first two handles differ but share a hub through their name; the third has a hub of its
    // own.
    void* a = lib.createRegistry("DataMuxTestMeet", 1);
    void* b = lib.createRegistry("DataMuxTestMeet", 1);
    void* other = lib.createRegistry("DataMuxTestElsewhere", 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);

    Listener la, lb;
    std::uint32_t sinkA = 0, sourceA = 0, sourceB = 0, sinkB = 0;
    // The order matters: this sink exists before both sources and hears both, while the second
    // sink comes after them.
    ASSERT_NE(lib.registerSink(a, &Listener::OnSink, &la, &sinkA), 0);
    ASSERT_NE(lib.registerSource(a, &sourceA, 2, 44100.0f), 0);
    ASSERT_NE(lib.registerSource(b, &sourceB, 1, 48000.0f), 0);
    ASSERT_NE(lib.registerSink(b, &Listener::OnSink, &lb, &sinkB), 0);

    // The sink hears every source registered while it exists, its own hub's only.
    EXPECT_EQ(la.sinkEvents, (std::vector<std::pair<std::uint32_t, int>>{{sourceA, 0}, {sourceB, 0}}));
    // Sources already present are not announced to a sink that registers later.
    EXPECT_TRUE(lb.sinkEvents.empty());
    EXPECT_EQ(lib.Sources(a), (std::vector<std::uint32_t>{sourceA, sourceB}));
    EXPECT_EQ(lib.Sources(b), lib.Sources(a));
    EXPECT_TRUE(lib.Sources(other).empty());
    EXPECT_EQ(lib.getChannelCount(a, sourceB), 1);
    // Exact comparison works because 48000 is represented exactly in both float and double.
    EXPECT_EQ(lib.getSamplingRate(a, sourceB), 48000.0);

    // Subscribes through one handle to a source registered through the other.
    ASSERT_NE(lib.subscribe(a, sourceB, sinkA, &Listener::OnAudio, &Listener::OnEvent, &Listener::OnMessage, &la), 0);
    // Twice, or to what does not exist: refused.
    EXPECT_EQ(lib.subscribe(a, sourceB, sinkA, &Listener::OnAudio, &Listener::OnEvent, &Listener::OnMessage, &la), 0);
    EXPECT_EQ(lib.subscribe(a, 999, sinkA, &Listener::OnAudio, &Listener::OnEvent, &Listener::OnMessage, &la), 0);

    void* inputB = lib.getDataInput(b, sourceB);
    ASSERT_NE(inputB, nullptr);
    const char text[] = "hello";
    // Size 5 leaves out the terminating zero of the text.
    const ByteRange payload{reinterpret_cast<const std::uint8_t*>(text), 5};
    lib.postMessageData(b, inputB, sourceB, "greeting", &payload);
    // An input of another source posts nothing.
    lib.postMessageData(b, lib.getDataInput(a, sourceA), sourceB, "forged", &payload);
    // Announces 256 frames over a six-byte buffer, so nothing on the way may read the data; the
    // listener keeps only the frame count.
    lib.postAudioData(b, inputB, sourceB, text, 1, 1, 256, 7);
    lib.postSettle(b, inputB, sourceB, 3);
    // Exactly one entry also shows that the post through the wrong input was dropped.
    EXPECT_EQ(la.messages, (std::vector<std::string>{std::to_string(sourceB) + ":greeting:hello"}));
    EXPECT_EQ(la.audioFrames, (std::vector<std::uint32_t>{256}));
    EXPECT_EQ(la.events, (std::vector<int>{3}));

    EXPECT_EQ(lib.unsubscribe(a, sourceB, sinkA), 1);
    lib.postMessageData(b, inputB, sourceB, "greeting", &payload);
    EXPECT_EQ(la.messages.size(), 1u);

    // The subscription has ended but the sink is still registered, so it hears the removal as code
    // 1.
    lib.unregisterSource(b, sourceB);
    EXPECT_EQ(la.sinkEvents.back(), (std::pair<std::uint32_t, int>{sourceB, 1}));
    EXPECT_EQ(lib.getDataInput(b, sourceB), nullptr);
    // Sinks go before the remaining source, so no event is sent to the local listeners during the
    // cleanup.
    lib.unregisterSink(a, sinkA);
    lib.unregisterSink(b, sinkB);
    lib.unregisterSource(a, sourceA);
    EXPECT_TRUE(lib.Sources(a).empty());
}

TEST(DataMuxLibrary, PropertiesAreCopiesWithTheCallersAllocator)
{
    Library lib;
    ASSERT_TRUE(lib.module.IsOpen());
    void* r = lib.createRegistry("DataMuxTestProperties", 1);
    std::uint32_t source = 0;
    ASSERT_NE(lib.registerSource(r, &source, 2, 44100.0f), 0);
    lib.setProperty(r, source, "b", "2");
    lib.setProperty(r, source, "a", "1");
    // Setting a key again replaces its value, so "a" ends as "3".
    lib.setProperty(r, source, "a", "3");
    std::uint32_t count = 0;
    PropertyEntry* entries = lib.getProperties(r, source, &std::malloc, &count);
    std::map<std::string, std::string> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The map copies both texts before they are freed, and makes the comparison independent of
        // the order of entries.
        seen[entries[i].key] = entries[i].value;
        std::free(entries[i].key);
        std::free(entries[i].value);
    }
    std::free(entries);
    EXPECT_EQ(seen, (std::map<std::string, std::string>{{"a", "3"}, {"b", "2"}}));
    // Unknown handles and sources give neutral results.
    EXPECT_EQ(lib.getChannelCount(reinterpret_cast<void*>(&count), source), 0);
    EXPECT_EQ(lib.getDataInput(r, source + 100), nullptr);
    lib.unregisterSource(r, source);
}

// A host that ends its instances from an exit handler registered before the first one: the handler
// runs after every static made later is gone, and the library's state must still be there for the
// instances' goodbyes.
Library* g_exitLibrary = nullptr;
// Globals, because an exit handler takes no arguments.
void* g_exitRegistry = nullptr;
std::uint32_t g_exitSource = 0;
// Constructed before the handler is registered, so it is destroyed after the handler has run and
// can still record events.
Listener g_exitListener;

void EndInstancesAtExit()
{
    // The sink was never unregistered, so this must still reach the listener as code 1.
    g_exitLibrary->unregisterSource(g_exitRegistry, g_exitSource);
    const ByteRange payload{reinterpret_cast<const std::uint8_t*>("bye"), 3};
    // The source is already gone and the input is null: the call has only to return without
    // crashing.
    g_exitLibrary->postMessageData(g_exitRegistry, nullptr, g_exitSource, "goodbye", &payload);
    const bool heard = !g_exitListener.sinkEvents.empty() &&
                       g_exitListener.sinkEvents.back() == std::pair<std::uint32_t, int>{g_exitSource, 1};
    // Ends the process at once with a code the test rejects; calling exit again from an exit
    // handler is undefined.
    if (!heard)
        std::_Exit(4);
}

TEST(DataMuxLibrary, StateOutlivesInstancesEndedByAnEarlierExitHandler)
{
    // This style starts the test binary afresh for the child, so the library has not been loaded
    // by an earlier test and its statics are made after the handler is registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit handlers and static destructors run in reverse order of registration, so atexit must
    // precede loading the library. The Library object is never deleted, as the handler still uses
    // it. Code 3 means the library did not open, 4 that the removal was not heard.
    EXPECT_EXIT(
        {
            std::atexit(&EndInstancesAtExit);
            g_exitLibrary = new Library;
            if (!g_exitLibrary->module.IsOpen())
                std::_Exit(3);
            g_exitRegistry = g_exitLibrary->createRegistry("DataMuxTestExit", 1);
            std::uint32_t sink = 0;
            g_exitLibrary->registerSink(g_exitRegistry, &Listener::OnSink, &g_exitListener, &sink);
            g_exitLibrary->registerSource(g_exitRegistry, &g_exitSource, 2, 44100.0f);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
