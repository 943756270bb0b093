#pragma once

#include "controller/ArrayRef.h"
#include "controller/KeyValueCoding.h"
#include "messaging/LiteMessages.h"
#include "messaging/PublishDelegate.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// Serves one value tree to one subscriber over one packet transport with the lite protocol: each
// request packet is answered by one response packet (an unsubscribe by none) and each change of a
// subscribed value is sent as one Event. The kind-specific work is done by the publish delegate
// registered under the request's type name; "bool", "float", "enum" and "string" are registered
// at creation. Only the tree given by the owner is reachable, and peers never write values that
// are protected from them.
// Threads: creation, SetPublishDelegate, ReceiveMessageFromSubscriber and destruction run on one
// thread (the UI thread); they allocate and never lock. Events are sent from the thread that
// changes a subscribed value, inside its change signal, so the owner's send function must accept
// that thread too. Destruction ends every subscription.
namespace RKVCLite {

class Publisher : public std::enable_shared_from_this<Publisher> {
    struct Token {};

public:
    using Send = std::function<void(array_ref<char> message)>;

    // `root` is not owned and outlives the publisher; `send` is called once per whole message.
    static std::shared_ptr<Publisher> Create(Controller::KeyValueCoding* root, Send send);
    Publisher(Token, Controller::KeyValueCoding* root, Send send);
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Registers the delegate under the name, replacing an earlier one of that name; a null one
    // removes the name.
    void SetPublishDelegate(const std::string& typeName, std::shared_ptr<PublishDelegate> delegate);

    // Ends every subscription, as before another page takes the bridge over; the delegates stay.
    void EndSubscriptions();

    // Handles one packet; one that is not a request is dropped without a reply. Never throws: a
    // delegate or mutation that fails is answered like one that refused.
    void ReceiveMessageFromSubscriber(array_ref<char> packet);

    // The name of the first delegate, in ascending name order, that takes the value; else
    // "mutation" for a mutation, else "unknown".
    std::string getTypeDescription(const Controller::KVCAny& value) const;

private:
    using Request = SubscriberToPublisherMessages::Message;

    struct Handler;

    PublishDelegate* FindDelegate(const std::string& type) const;
    void Reply(const PublisherToSubscriberMessages::Message& message) const;
    void ListPaths(const Controller::KeyValueCoding& node, const std::string& prefix,
                   PublisherToSubscriberMessages::PathList& paths) const;

    Controller::KeyValueCoding* const m_root;
    const Send m_send;
    std::map<std::string, std::shared_ptr<PublishDelegate>> m_typeRegistry;
    std::map<std::string, std::shared_ptr<void>> m_subscriptions;
};

} // namespace RKVCLite
