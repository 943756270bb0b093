#pragma once

#include "XqBase/Util/Uuid.h"
#include "XqBase/common/String.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Context {

// What the context needs of the remote values and publishers of the other instances. The
// inter-instance messaging layer completes it (Context::IPCInterfaceImpl, installed with
// Context::InstallIPCInterface); LocalIPCInterface stands for it where there is none.
// Threads: the context's UI thread, or a multiplexer callback thread with the UI-code token entered.
class IPCInterface {
public:
    using String = XqCore::Private::String;
    // Called with the interface and a remote instance's id: whether that instance is followed.
    using PeerFilter = std::function<bool(IPCInterface&, Util::Uuid)>;

    struct Publisher {
        Util::Uuid uuid;
        String name;
    };
    // One value to resolve: its key and the kind of value the caller expects.
    struct ResolveKey {
        String key;
        int kind = 0;
    };
    // Resolved remote values in the order asked, and the subscriptions that keep them current.
    struct Resolved {
        std::vector<Controller::KVCAny> values;
        std::vector<std::shared_ptr<void>> subscriptions;
    };

    virtual ~IPCInterface() = default;

    // The accepted publishers, in the interface's order.
    virtual std::vector<Publisher> GetPublishers() = 0;
    virtual std::optional<String> GetRemoteString(const Util::Uuid& peer, const String& keyPath) = 0;
    virtual std::optional<float> GetRemoteFloat(const Util::Uuid& peer, const String& keyPath) = 0;
    // The node of remote values, published in the value tree as "remote".
    virtual Controller::KeyValueCoding& GetRemoteValues() = 0;
    // Emitted whenever the set of publishers changes.
    virtual Connectable<>& PublishersChanged() = 0;
    // Views that want remote values: from 0 to 1 the interface starts following the publishers,
    // back at 0 it releases every remote subscription.
    virtual void AddInterestedView() = 0;
    virtual void RemoveInterestedView() = 0;
    virtual int GetInterestedViewCount() const = 0;
    // Nothing when the peer does not offer every key.
    virtual std::optional<Resolved> Resolve(const Util::Uuid& peer, const std::vector<ResolveKey>& keys) = 0;
};

// The interface of an instance that reaches no other instance: no publishers, an empty node of
// remote values, and the count of interested views.
class LocalIPCInterface : public IPCInterface {
public:
    std::vector<Publisher> GetPublishers() override { return {}; }
    std::optional<String> GetRemoteString(const Util::Uuid&, const String&) override { return std::nullopt; }
    std::optional<float> GetRemoteFloat(const Util::Uuid&, const String&) override { return std::nullopt; }
    Controller::KeyValueCoding& GetRemoteValues() override { return m_remote; }
    Connectable<>& PublishersChanged() override { return m_publishersChanged; }
    void AddInterestedView() override { ++m_views; }
    void RemoveInterestedView() override
    {
        if (m_views > 0)
            --m_views;
    }
    int GetInterestedViewCount() const override { return m_views; }
    std::optional<Resolved> Resolve(const Util::Uuid&, const std::vector<ResolveKey>&) override
    {
        return std::nullopt;
    }

private:
    Controller::KeyValueCodingMap m_remote;
    Signal<> m_publishersChanged;
    int m_views = 0;
};

} // namespace Context
