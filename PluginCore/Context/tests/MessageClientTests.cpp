#include "ContextFixture.h"

#include "PluginCore/Context/MessageClient_SharedDataMux.h"
#include "PluginCore/Context/SharedDataMuxRegistry.h"
#include "platform/module/DynamicLibrary.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace ContextTest;
using IPC::MessageClient_SharedDataMux;

// The stand-in's record of subscriptions, read through the library the clients share.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Subscriptions(void* registry)
{
    XqPlatform::Module::DynamicLibrary lib;
    if (!lib.Open(XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY")))
        return {};
    auto list = reinterpret_cast<XqDataMux::ListSubscriptionsFn>(lib.Symbol(XqDataMux::kListSubscriptionsName));
    const std::uint32_t total = list(registry, nullptr, 0);
    std::vector<std::uint32_t> pairs(2 * total);
    list(registry, pairs.data(), total);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t i = 0; i < total; ++i)
        out.emplace_back(pairs[2 * i], pairs[2 * i + 1]);
    return out;
}

struct Observer : DestructorObserver {
};

TEST(MessageClient, TwoContextsInOneProcessSubscribeToEachOther)
{
    IsolatedSettings();
    const auto tokenA = MakeToken();
    const auto tokenB = MakeToken();
    Context::PlumblineContext a(tokenA);
    ASSERT_TRUE(SharedDataMux::Registry::IsLibraryLoaded());
    const auto& clientA = *a.GetMessageClient();
    void* registry = clientA.GetRegistry()->GetHandle();
    ASSERT_NE(registry, nullptr);
    ASSERT_TRUE(clientA.GetOwnSourceId() && clientA.GetSinkId() && clientA.GetDataInput());
    const std::size_t before = Subscriptions(registry).size();

    Context::PlumblineContext b(tokenB);
    const auto& clientB = *b.GetMessageClient();
    ASSERT_TRUE(clientB.GetOwnSourceId() && clientB.GetSinkId());
    EXPECT_NE(*clientA.GetOwnSourceId(), *clientB.GetOwnSourceId());
    // A hears of B's source while B registers and subscribes to it; B then subscribes to A.
    const auto log = Subscriptions(registry);
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before], std::make_pair(*clientB.GetOwnSourceId(), *clientA.GetSinkId()));
    EXPECT_EQ(log[before + 1], std::make_pair(*clientA.GetOwnSourceId(), *clientB.GetSinkId()));

    // Messages travel both ways, and handlers run with the receiver's token entered.
    Observer observer;
    std::vector<std::string> atB;
    int depthInHandler = -1;
    ASSERT_TRUE(b.GetMessageClient()->RegisterMessageHandler(
        "ping", &observer, [&](std::span<const std::uint8_t> bytes, std::uint32_t source) {
            depthInHandler = tokenB->GetDepth();
            atB.push_back(std::to_string(source) + ":" + std::string(bytes.begin(), bytes.end()));
        }));
    EXPECT_FALSE(b.GetMessageClient()->RegisterMessageHandler("ping", &observer, [](auto, auto) {}));
    const std::string hello = "hello";
    EXPECT_TRUE(a.GetMessageClient()->SendMessage("ping", std::span(reinterpret_cast<const std::uint8_t*>(hello.data()), 5)));
    EXPECT_EQ(atB, (std::vector<std::string>{std::to_string(*clientA.GetOwnSourceId()) + ":hello"}));
    EXPECT_EQ(depthInHandler, 1);

    std::vector<std::uint32_t> frames;
    std::size_t receivedSize = 0;
    b.GetMessageClient()->RegisterMessageHandler("Audio Data", &observer,
                                                 [&](std::span<const std::uint8_t> bytes, std::uint32_t) {
                                                     receivedSize = bytes.size();
                                                     IPC::ReceivedAudioData data;
                                                     std::memcpy(&data, bytes.data(), sizeof data);
                                                     frames.push_back(data.frameCount);
                                                 });
    for (std::uint32_t count : {8192u, 8193u}) {
        IPC::AudioDataRecord record;
        record.frameCount = count;
        EXPECT_TRUE(a.GetMessageClient()->SendMessage(
            "Audio Data", std::span(reinterpret_cast<const std::uint8_t*>(&record), sizeof record)));
    }
    EXPECT_FALSE(a.GetMessageClient()->SendMessage("Audio Data", std::span(reinterpret_cast<const std::uint8_t*>(hello.data()), 5)));
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{8192u}));
    EXPECT_EQ(receivedSize, 40u);
}

TEST(MessageClient, AHandlerEndsOnlyWithItsOwnRegistration)
{
    IsolatedSettings();
    const auto client = [] {
        return std::make_unique<MessageClient_SharedDataMux>(44100.0f, 2, MessageClient_SharedDataMux::EnterFunction(),
                                                             MessageClient_SharedDataMux::SuspendFunction(),
                                                             String(XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY")));
    };
    const auto sender = client();
    const auto receiver = client();
    ASSERT_TRUE(SharedDataMux::Registry::IsLibraryLoaded());
    ASSERT_NE(sender->GetSourceID(), 0u);
    EXPECT_FALSE(sender->QueryFlag());

    std::vector<std::string> heard;
    const auto handler = [&heard, &sender](const char* who) {
        return [&heard, &sender, who](std::span<const std::uint8_t> bytes, std::uint32_t from) {
            // The sender identifier a receiver sees is the sender's own identifier.
            EXPECT_EQ(from, sender->GetSourceID());
            heard.push_back(std::string(who) + ":" + std::string(bytes.begin(), bytes.end()));
        };
    };
    auto first = std::make_unique<Observer>();
    Observer second;
    ASSERT_TRUE(receiver->RegisterMessageHandler("x", first.get(), handler("A")));
    EXPECT_FALSE(receiver->RegisterMessageHandler("x", &second, handler("B")));
    EXPECT_FALSE(receiver->RegisterMessageHandler("y", nullptr, handler("B")));
    sender->SendMessage("x", String("1"));
    receiver->UnregisterMessageHandler("x");
    sender->SendMessage("x", String("2"));
    ASSERT_TRUE(receiver->RegisterMessageHandler("x", &second, handler("B")));
    // The first registration's observer goes: the second handler stays.
    first.reset();
    sender->SendMessage("x", String("3"));
    sender->SendMessage("y", String("4"));
    EXPECT_EQ(heard, (std::vector<std::string>{"A:1", "B:3"}));
}

TEST(MessageClient, RegistrationRunsWithTheTokenSuspendedOnce)
{
    IsolatedSettings();
    auto mutex = std::make_shared<Util::PausableRecursiveMutex>();
    int suspends = 0;
    int enters = 0;
    std::vector<std::uint32_t> ownerDuringCallbacks;
    const auto suspending = [mutex](int& counter) {
        return [mutex, &counter]() -> MessageClient_SharedDataMux::Hold {
            ++counter;
            const int count = mutex->pause();
            return std::shared_ptr<void>(nullptr, [mutex, count](void*) { mutex->resume(count); });
        };
    };
    auto enter = [&]() -> std::optional<MessageClient_SharedDataMux::Hold> {
        ++enters;
        ownerDuringCallbacks.push_back(mutex->GetOwner());
        return MessageClient_SharedDataMux::Hold();
    };
    // The first client hears the second one's source through its enter function.
    MessageClient_SharedDataMux first(44100.0f, 2, enter, suspending(suspends), {});
    EXPECT_EQ(suspends, 1);
    EXPECT_EQ(enters, 0);

    for (int i = 0; i < 3; ++i)
        mutex->lock();
    int secondSuspends = 0;
    MessageClient_SharedDataMux second(44100.0f, 2, [] { return std::optional<MessageClient_SharedDataMux::Hold>(); },
                                       suspending(secondSuspends), {});
    EXPECT_EQ(secondSuspends, 1);
    // The first client subscribed to the new source with its own token suspended.
    EXPECT_EQ(suspends, 2);
    // During the second client's library calls nobody held the lock; afterwards it is held three times.
    ASSERT_EQ(ownerDuringCallbacks.size(), 1u);
    EXPECT_EQ(ownerDuringCallbacks[0], 0u);
    EXPECT_EQ(mutex->GetOwner(), Util::PausableRecursiveMutex::CurrentThreadId());
    for (int i = 0; i < 3; ++i)
        mutex->unlock();
    EXPECT_EQ(mutex->GetOwner(), 0u);

    // A refusing enter function keeps messages away from the handlers.
    Observer observer;
    bool reached = false;
    second.RegisterMessageHandler("x", &observer, [&](auto, auto) { reached = true; });
    first.SendMessage("x", std::span<const std::uint8_t>());
    EXPECT_FALSE(reached);
}

TEST(MessageClient, ALibraryPathFromTheSettingsMustBeAbsolute)
{
    const XqTest::TempFolder& root = IsolatedSettings();
    const XqCore::Private::ConfigFileImpl settings("SOFTWARE/Korvane/SharedDataMux3");
    const String fallback = [&] {
        settings.SetString("SharedLibraryPath", "");
        return SharedDataMux::Registry::ConfiguredLibraryPath();
    }();
    EXPECT_NE(fallback.StdString(), XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY"));
    struct Case {
        std::string value;
        std::string expected;
    };
    const std::string folder = std::filesystem::path(XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY")).parent_path().string();
    for (const Case& c : {Case{XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY"), XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY")},
                          Case{folder, folder + "/libXqDataMux.so"},
                          Case{folder + "/", folder + "/libXqDataMux.so"},
                          Case{"libXqDataMux.so", fallback.StdString()},
                          Case{"../datamux/libXqDataMux.so", fallback.StdString()},
                          Case{root.Path(), fallback.StdString()}}) {
        settings.SetString("SharedLibraryPath", String(c.value));
        EXPECT_EQ(SharedDataMux::Registry::ConfiguredLibraryPath().StdString(), c.expected) << c.value;
    }
    settings.SetString("SharedLibraryPath", XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY"));
}

// Runs in a process of its own, so that the library is not loaded there yet.
TEST(MessageClientDeathTest, WithoutTheLibraryNothingIsCalled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // std::exit skips the destructors of this scope, so the folder is left before it.
            bool ok = false;
            {
                XqTest::TempFolder empty;
                ::setenv("XQ_REGISTRY_USER_ROOT", empty.Join("user").c_str(), 1);
                ::setenv("XQ_REGISTRY_MACHINE_ROOT", empty.Join("machine").c_str(), 1);
                int calls = 0;
                {
                    MessageClient_SharedDataMux client(
                        44100.0f, 2,
                        [&] {
                            ++calls;
                            return std::optional<MessageClient_SharedDataMux::Hold>();
                        },
                        [&] {
                            ++calls;
                            return MessageClient_SharedDataMux::Hold();
                        },
                        {});
                    const bool inert = !SharedDataMux::Registry::IsLibraryLoaded() && !client.GetOwnSourceId() &&
                                       !client.GetSinkId() && !client.GetDataInput() &&
                                       !client.SendMessage("x", std::span<const std::uint8_t>());
                    Context::PlumblineContext context(MakeToken());
                    ok = inert && calls == 0 && !context.GetMessageClient()->GetOwnSourceId();
                }
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(MessageClientThreaded, ACallbackFromAnotherThreadWaitsForTheReceiversToken)
{
    IsolatedSettings();
    const auto tokenA = MakeToken();
    Context::PlumblineContext a(tokenA);
    Context::PlumblineContext b(MakeToken());
    ASSERT_TRUE(SharedDataMux::Registry::IsLibraryLoaded());

    Observer observer;
    std::atomic<bool> released{false};
    std::atomic<int> deliveries{0};
    std::atomic<bool> sawReleased{false};
    a.GetMessageClient()->RegisterMessageHandler("note", &observer, [&](auto, std::uint32_t) {
        sawReleased = released.load();
        ++deliveries;
    });

    std::thread sender;
    {
        // The UI thread holds the receiver's token while the other thread posts.
        auto sentry = UI::CanvasUICodeTokenSentry::TryEnter(tokenA);
        sender = std::thread([&] {
            const std::uint8_t byte = 1;
            b.GetMessageClient()->SendMessage("note", std::span(&byte, 1));
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        released = true;
    }
    sender.join();
    EXPECT_EQ(deliveries.load(), 1);
    EXPECT_TRUE(sawReleased.load());
}

} // namespace
