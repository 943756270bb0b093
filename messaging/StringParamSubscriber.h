#pragma once

#include "XqBase/common/String.h"
#include "controller/Param.h"
#include "messaging/SubscriberDelegate.h"

#include <memory>
#include <optional>

// The subscribing side of texts: a remote text becomes a local text parameter. A write is sent
// to the publisher first and stored only when the publisher took it; while the publisher is away
// writes stay local. Threads: the subscriber's thread (the UI thread); nothing here locks.
namespace RemoteKVC {

// The text of value bytes: one msgpack str or bin; nothing for anything else.
std::optional<XqCore::Private::String> ReadRemoteText(array_ref<char> bytes);

class RemoteStringParam final : public Controller::Param<XqCore::Private::String> {
public:
    // Starts with the empty text and binds to the connection when one is given.
    explicit RemoteStringParam(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection);

    // Takes the publisher's current text locally (a text that does not decode keeps the old
    // one), then sends later writes through the connection.
    void Bind(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection);
    void Unbind() { m_connection.reset(); }
    bool IsBound() const { return m_connection != nullptr; }
    // A text the publisher pushed: stored without being sent back; announced when it differs.
    void ApplyRemoteValue(XqCore::Private::String text);

protected:
    void StoreValue(XqCore::Private::String value) override;

private:
    std::shared_ptr<SubscriberDelegate::SubscriptionConnection> m_connection;
};

class RemoteStringSubscription final : public SubscriberDelegate::SubscriptionData {
public:
    explicit RemoteStringSubscription(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection)
        : m_param(std::make_shared<RemoteStringParam>(std::move(connection)))
    {
    }

    Controller::KVCAny GetKVCObject() override
    {
        return Controller::KVCAny(static_cast<Controller::KVCObject*>(m_param.get()));
    }
    void Reconnect(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection,
                   array_ref<char>) override
    {
        m_param->Bind(std::move(connection));
    }
    void Disconnect() override { m_param->Unbind(); }
    // Text that does not decode is dropped.
    void ValueChanged(array_ref<char> bytes) override;

private:
    std::shared_ptr<RemoteStringParam> m_param;
};

// The delegate of texts; the metadata is not read.
class StringParamSubscriber final : public SubscriberDelegate {
public:
    boost::any DecodeValue(array_ref<char> bytes) override;
    std::vector<char> EncodeValue(boost::any value) override;
    std::shared_ptr<SubscriptionData>
    CreateSubscriptionData(std::shared_ptr<SubscriptionConnection> connection,
                           array_ref<char> metaData) override;
};

} // namespace RemoteKVC
