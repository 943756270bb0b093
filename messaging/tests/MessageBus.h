/*
 * Carries messages between test endpoints by plain function calls on the sender's stack.
 * Endpoint::SendMessage passes the bytes to MessageBus::Deliver, which logs them and then calls
 * the matching handlers, so every effect of a send is visible when it returns. Endpoints hold a
 * reference to the bus and must not use it after its end, while the bus holds them weakly and
 * leaves ownership to the test. Nothing is locked, so a bus belongs to one thread. The free
 * functions supply a multiplexer client and predictable identifiers.
 */
#pragma once

#include "PluginCore/Context/MessageClient_SharedDataMux.h"
#include "XqBase/Util/Uuid.h"
#include "controller/Trackable.h"
#include "messaging/RemoteValueMessages.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// An in-process transport for the remote value tests: every endpoint's message is delivered,
// synchronously and in endpoint order, to each other endpoint with a handler for its name, and
// logged with its sender. Identifiers are chosen by the test.
namespace RemoteValueTest {

struct Sent {
    std::uint32_t sender = 0;
    std::string name;
    std::vector<std::uint8_t> payload;

    template <class R> R As() const
    {
        // A payload that does not decode is recorded as a failure, and the test goes on with a
        // default record.
        const std::optional<R> record = RemoteKVC::DecodeMsg<R>(payload);
        EXPECT_TRUE(record) << name;
        return record.value_or(R{});
    }
};

class MessageBus {
public:
    class Endpoint : public IPC::MessageClientInterface {
    public:
        Endpoint(MessageBus& bus, std::uint32_t id) : m_bus(bus), m_id(id) {}

        using IPC::MessageClientInterface::SendMessage;
        bool SendMessage(const XqCore::Private::String& name, std::span<const std::uint8_t> bytes) override
        {
            // Returns before Deliver, so a refused message does not appear in the log either.
            if (!m_connected)
                return false;
            m_bus.Deliver(m_id, name.StdString(), bytes);
            return true;
        }
        bool RegisterMessageHandler(const XqCore::Private::String& name, DestructorObserver* observer,
                                    Handler handler) override
        {
            // A name has one handler at a time; a second registration is refused and the first one
            // stays.
            if (!observer || !handler || m_handlers.count(name.StdString()))
                return false;
            const std::uint64_t id = m_nextRegistration++;
            m_handlers.emplace(name.StdString(), Registration{std::move(handler), id});
            observer->DestroyedSignal().Connect(m_lifetime, [this, key = name.StdString(), id] {
                const auto entry = m_handlers.find(key);
                // The name may have passed to another owner by now. If one observer registered
                // with id 1, was unregistered, and another then registered with id 2, the end of
                // the first finds id 2 and must leave it alone.
                if (entry != m_handlers.end() && entry->second.id == id)
                    m_handlers.erase(entry);
            });
            return true;
        }
        void UnregisterMessageHandler(const XqCore::Private::String& name) override
        {
            m_handlers.erase(name.StdString());
        }
        std::uint32_t GetSourceID() const override { return m_id; }
        Connectable<std::uint32_t>& SourceAdded() override { return m_added; }
        Connectable<std::uint32_t>& SourceRemoved() override { return m_removed; }

        std::uint32_t Id() const { return m_id; }
        // A disconnected endpoint sends nothing and receives nothing.
        void SetConnected(bool connected) { m_connected = connected; }
        bool Listens(const std::string& name) const { return m_handlers.count(name) != 0; }

        // Sends a record under a name, as a peer would.
        template <class R> void Post(const char* name, const R& record)
        {
            RemoteKVC::SendMsg(*this, name, record);
        }
        // Sends the bytes as they are, so a test can deliver a payload that is no valid record.
        void PostRaw(const char* name, const std::vector<char>& bytes)
        {
            SendMessage(name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        }

    private:
        friend class MessageBus;
        MessageBus& m_bus;
        std::uint32_t m_id;
        struct Registration {
            Handler handler;
            std::uint64_t id = 0;
        };
        std::map<std::string, Registration> m_handlers;
        std::uint64_t m_nextRegistration = 1;
        bool m_connected = true;
        Signal<std::uint32_t> m_added;
        Signal<std::uint32_t> m_removed;
        // Declared last and so destroyed first, while the handler map that the observer callbacks
        // use still exists.
        Trackable m_lifetime;
    };

    // The caller must keep the returned pointer, or the endpoint is gone at once. Identifiers are
    // not checked for duplicates: two endpoints with the same id would never hear each other,
    // because Deliver skips by id.
    std::shared_ptr<Endpoint> Add(std::uint32_t id)
    {
        auto endpoint = std::make_shared<Endpoint>(*this, id);
        m_endpoints.push_back(endpoint);
        return endpoint;
    }

    // Every message sent so far, in order of sending.
    const std::vector<Sent>& Log() const { return m_log; }
    void ClearLog() { m_log.clear(); }
    std::vector<Sent> Named(const std::string& name) const
    {
        std::vector<Sent> out;
        for (const Sent& s : m_log)
            if (s.name == name)
                out.push_back(s);
        return out;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const Sent& s : m_log)
            out.push_back(s.name);
        return out;
    }

private:
    void Deliver(std::uint32_t sender, const std::string& name, std::span<const std::uint8_t> bytes)
    {
        // Logged before any handler runs, so a reply sent from inside a handler comes after the
        // message that caused it. That reply is also delivered in full before the remaining
        // endpoints get the first message.
        m_log.push_back(Sent{sender, name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
        for (const std::weak_ptr<Endpoint>& weak : m_endpoints) {
            // The lock keeps the endpoint alive through the call, even if its handler drops the
            // last other reference. Handlers must not call Add, which could move the list being
            // walked here.
            const std::shared_ptr<Endpoint> endpoint = weak.lock();
            if (!endpoint || endpoint->m_id == sender || !endpoint->m_connected)
                continue;
            const auto handler = endpoint->m_handlers.find(name);
            if (handler == endpoint->m_handlers.end())
                continue;
            // A copy: the handler may end its own registration.
            const IPC::MessageClientInterface::Handler call = handler->second.handler;
            call(bytes, sender);
        }
    }

    std::vector<std::weak_ptr<Endpoint>> m_endpoints;
    std::vector<Sent> m_log;
};

// A client on the stand-in multiplexer library that the test program is built with.
inline std::shared_ptr<IPC::MessageClient_SharedDataMux> MuxClient()
{
    return std::make_shared<IPC::MessageClient_SharedDataMux>(
        44100.0f, 2, IPC::MessageClient_SharedDataMux::EnterFunction(),
        IPC::MessageClient_SharedDataMux::SuspendFunction(),
        XqCore::Private::String(XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY")));
}

// The fixed first byte keeps the identifier from being all zero, even for 0. Only the low eight
// bits of n are used, so 1 and 257 give the same one.
inline Util::Uuid UuidOf(int n)
{
    Util::Uuid id{};
    id.data[0] = 0xA0;
    id.data[15] = static_cast<std::uint8_t>(n);
    return id;
}

} // namespace RemoteValueTest
