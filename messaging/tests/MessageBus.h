#pragma once

#include "PluginCore/Context/MessageClient_SharedDataMux.h"
#include "XqBase/Util/Uuid.h"
#include "controller/Trackable.h"
#include "messaging/RemoteValueMessages.h"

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

        bool Send(const XqCore::Private::String& name, std::span<const std::uint8_t> bytes) override
        {
            m_bus.Deliver(m_id, name.StdString(), bytes);
            return true;
        }
        bool RegisterMessageHandler(const XqCore::Private::String& name, DestructorObserver* observer,
                                    Handler handler) override
        {
            if (!observer || !handler || m_handlers.count(name.StdString()))
                return false;
            m_handlers.emplace(name.StdString(), std::move(handler));
            observer->DestroyedSignal().Connect(m_lifetime,
                                                [this, key = name.StdString()] { m_handlers.erase(key); });
            return true;
        }
        Connectable<std::uint32_t>& SourceAdded() override { return m_added; }
        Connectable<std::uint32_t>& SourceRemoved() override { return m_removed; }

        std::uint32_t Id() const { return m_id; }
        bool Listens(const std::string& name) const { return m_handlers.count(name) != 0; }

        // Sends a record under a name, as a peer would.
        template <class R> void Post(const char* name, const R& record)
        {
            RemoteKVC::SendMsg(*this, name, record);
        }
        void PostRaw(const char* name, const std::vector<char>& bytes)
        {
            Send(name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        }

    private:
        friend class MessageBus;
        MessageBus& m_bus;
        std::uint32_t m_id;
        std::map<std::string, Handler> m_handlers;
        Signal<std::uint32_t> m_added;
        Signal<std::uint32_t> m_removed;
        Trackable m_lifetime;
    };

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
        m_log.push_back(Sent{sender, name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
        for (const std::weak_ptr<Endpoint>& weak : m_endpoints) {
            const std::shared_ptr<Endpoint> endpoint = weak.lock();
            if (!endpoint || endpoint->m_id == sender)
                continue;
            const auto handler = endpoint->m_handlers.find(name);
            if (handler == endpoint->m_handlers.end())
                continue;
            // A copy: the handler may end its own registration.
            const IPC::MessageClientInterface::Handler call = handler->second;
            call(bytes, sender);
        }
    }

    std::vector<std::weak_ptr<Endpoint>> m_endpoints;
    std::vector<Sent> m_log;
};

inline Util::Uuid UuidOf(int n)
{
    Util::Uuid id{};
    id.data[0] = 0xA0;
    id.data[15] = static_cast<std::uint8_t>(n);
    return id;
}

} // namespace RemoteValueTest
