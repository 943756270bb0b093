/*
 * Races value changes on one thread against a replacement of the publisher's identity on another,
 * and checks which identity the events carry. A recording transport takes the place of the message
 * bus: the test hands a subscribe request to the handler registered with it, and the events that
 * later changes send through it leave their identities in a list guarded by a mutex. The list is
 * examined after the changing thread has been joined.
 */
#include "controller/ParamMemory.h"
#include "messaging/Publisher.h"
#include "messaging/tests/MessageBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace RemoteKVC;
using namespace RemoteValueTest;

// A transport that only records the identities of the events sent through it; any thread.
class EventRecorder : public IPC::MessageClientInterface {
public:
    using IPC::MessageClientInterface::SendMessage;
    bool SendMessage(const XqCore::Private::String& name, std::span<const std::uint8_t> bytes) override
    {
        if (name.StdString() != MessageName::kEvent)
            return true;
        const std::optional<EventMsg> event = DecodeMsg<EventMsg>(bytes);
        const std::lock_guard guard(m_lock);
        // An event that does not decode still leaves an entry, a default identity, so it is not
        // lost from the list.
        m_events.push_back(event ? event->publisherUUID : Util::Uuid{});
        return true;
    }
    // Kept so the test can deliver a request itself; the observer is not followed.
    bool RegisterMessageHandler(const XqCore::Private::String& name, DestructorObserver*,
                                Handler handler) override
    {
        const std::lock_guard guard(m_lock);
        m_handlers[name.StdString()] = std::move(handler);
        return true;
    }
    void UnregisterMessageHandler(const XqCore::Private::String& name) override
    {
        const std::lock_guard guard(m_lock);
        m_handlers.erase(name.StdString());
    }
    std::uint32_t GetSourceID() const override { return 0; }
    void Deliver(const char* name, const Bytes& payload, std::uint32_t sender)
    {
        // The handler is copied under the lock and called after its release. If it sent an event
        // or registered a handler while the lock was held, the same thread would lock m_lock
        // twice, which std::mutex does not allow.
        Handler handler;
        {
            const std::lock_guard guard(m_lock);
            handler = m_handlers[name];
        }
        handler(std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()), sender);
    }
    Connectable<std::uint32_t>& SourceAdded() override { return m_added; }
    Connectable<std::uint32_t>& SourceRemoved() override { return m_removed; }

    std::vector<Util::Uuid> Events()
    {
        const std::lock_guard guard(m_lock);
        return m_events;
    }

private:
    std::mutex m_lock;
    std::vector<Util::Uuid> m_events;
    std::map<std::string, Handler> m_handlers;
    Signal<std::uint32_t> m_added;
    Signal<std::uint32_t> m_removed;
};

// An event carries the identity current at the time of the change, read on the changing thread
// while the owner's thread replaces it.
TEST(PublisherThreaded, TheIdentityIsReadWholeOnTheChangingThread)
{
    auto recorder = std::make_shared<EventRecorder>();
    Controller::FloatParamMemory gain(0.0f, {-100.0f, 100.0f});
    Controller::KeyValueCodingMap root;
    root.emplace("gain", Controller::KVCAny(static_cast<Controller::KVCObject*>(&gain)));
    auto publisher = Publisher::Create(&root, recorder, UuidOf(1));
    recorder->Deliver(MessageName::kSubscribe, EncodeMsg(SubscribeMsg{{UuidOf(1), "gain", "float"}}), 7);
    ASSERT_EQ(publisher->GetSubscriberIDs("gain"), std::set<std::uint32_t>{7});

    std::atomic<int> changes{0};
    std::thread changer([&] {
        for (int i = 0; i < 20000; ++i) {
            // The value runs from -100 to 99, within the limits given to gain, and differs from
            // the one before at every step: i = 199 gives 99, i = 200 starts again at -100.
            gain.SetValue(static_cast<float>(i % 200) - 100.0f);
            ++changes;
        }
    });
    // The identity is replaced only after 100 changes have finished; the lower bound on the number
    // of events below rests on them.
    while (changes < 100)
        std::this_thread::yield();
    EXPECT_TRUE(publisher->SendUUIDChanged(UuidOf(2)));
    const Util::Uuid read = publisher->GetUUID();
    changer.join();
    EXPECT_EQ(read, UuidOf(2));
    const std::vector<Util::Uuid> events = recorder->Events();
    EXPECT_GE(events.size(), 100u);
    // The order of a change and the replacement is not fixed, so both identities are accepted, but
    // no third value such as a half-written one.
    for (const Util::Uuid& id : events)
        EXPECT_TRUE(id == UuidOf(1) || id == UuidOf(2));
}

} // namespace
