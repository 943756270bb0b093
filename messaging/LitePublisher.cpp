/*
 * Turns request packets into calls on the value tree and the publish delegates, and their outcome
 * into reply packets. A decoded request goes to the Handler overload for its type, which looks up
 * what it needs by path and type name and answers through Reply. A granted subscription is stored
 * in m_subscriptions under its path, and its callback comes back into Reply later with an Event
 * per change. A delegate or mutation that throws a std::exception is answered as a refusal.
 */
#include "messaging/LitePublisher.h"

#include "messaging/LiteMutation.h"

#include <exception>
#include <utility>

namespace RKVCLite {

namespace Out = PublisherToSubscriberMessages;
namespace In = SubscriberToPublisherMessages;

// One handler per request alternative; each sends its one reply (Unsubscribe none).
struct Publisher::Handler {
    Publisher& p;

    void operator()(const In::Subscribe& request) const
    {
        std::optional<LiteBytes> metaData;
        const Controller::KVCAny value = p.m_root->LookupKeyPath(request.kvcPath);
        PublishDelegate* delegate = p.FindDelegate(request.type);
        if (!value.IsEmpty() && delegate) {
            // Weak, because the publisher holds the subscription and the subscription holds this
            // callback: a shared pointer here would keep the publisher alive until the
            // subscription was ended.
            std::weak_ptr<Publisher> self = p.weak_from_this();
            auto onChange = [self, kvcPath = request.kvcPath](array_ref<char> bytes) {
                const std::shared_ptr<Publisher> publisher = self.lock();
                if (!publisher)
                    return;
                try {
                    publisher->Reply(Out::Event{kvcPath, LiteBytes(bytes.begin(), bytes.end())});
                } catch (const std::exception&) {
                    // Runs inside the value's change: a lost event must not fail the change.
                }
            };
            std::optional<PublishDelegate::SubscriptionResult> result;
            try {
                result = delegate->SubscribeWithCallback(value, std::move(onChange));
            } catch (const std::exception&) {
                // Answered as a refused subscription.
            }
            // One subscription per path, whatever its type. With a meter provider the order below
            // takes its subscriber count from 1 to 2 and back to 1, not through 0. A refused
            // request leaves the path's earlier subscription running.
            if (result) {
                // The earlier subscription of the path is released only after the new one is in.
                std::shared_ptr<void> earlier = std::exchange(p.m_subscriptions[request.kvcPath],
                                                              std::move(result->keepAlive));
                earlier.reset();
                metaData = std::move(result->subscriptionMetaData);
            }
        }
        p.Reply(Out::SubscribeResult{request.kvcPath, std::move(metaData)});
    }

    void operator()(const In::Unsubscribe& request) const { p.m_subscriptions.erase(request.kvcPath); }

    // No value at the path, no delegate of that name and a delegate that declines or throws all
    // give the same reply, a nil value.
    void operator()(const In::Get& request) const
    {
        std::optional<LiteBytes> bytes;
        const Controller::KVCAny value = p.m_root->LookupKeyPath(request.kvcPath);
        PublishDelegate* delegate = p.FindDelegate(request.type);
        if (!value.IsEmpty() && delegate) {
            try {
                bytes = delegate->GetValue(value);
            } catch (const std::exception&) {
                // Answered as no value.
            }
        }
        p.Reply(Out::GetResult{request.kvcPath, std::move(bytes)});
    }

    void operator()(const In::Set& request) const
    {
        bool success = false;
        const Controller::KVCAny value = p.m_root->LookupKeyPath(request.kvcPath);
        PublishDelegate* delegate = p.FindDelegate(request.type);
        // Protection goes by the requested path and is checked before the delegate sees the bytes.
        // The peer gets success false, as for a missing value or an unknown type name.
        if (!value.IsEmpty() && delegate && !IsProtectedFromPeers(request.kvcPath)) {
            try {
                success = delegate->SetValue(value, request.value);
            } catch (const std::exception&) {
                // A listener of the value failed; the write is reported as failed.
            }
        }
        p.Reply(Out::SetResult{request.kvcPath, success});
    }

    void operator()(const In::RunMutation& request) const
    {
        // The mutation may release the owner's last reference to this publisher.
        const std::shared_ptr<Publisher> keep = p.shared_from_this();
        std::optional<LiteBytes> answer;
        const Controller::KVCAny value = p.m_root->LookupKeyPath(request.kvcPath);
        if (const Mutation* mutation = GetMutation(value)) {
            // A copy, so that the mutation may replace itself in the tree while it runs.
            const Mutation run = *mutation;
            try {
                answer = run(request.arg);
            } catch (const std::exception&) {
                // Answered as no result.
            }
        }
        // The reply carries no path: the key goes back unchanged, so the subscriber can tell two
        // runs of one mutation apart.
        p.Reply(Out::RunMutationResult{request.runMutationKey, std::move(answer)});
    }

    void operator()(const In::GetPaths& request) const
    {
        Out::PathList paths;
        const Controller::KeyValueCoding* start = p.m_root;
        if (!request.rootKVCPath.empty())
            start = p.m_root->LookupKeyPath(request.rootKVCPath).GetAs<Controller::KeyValueCoding>();
        if (start)
            p.ListPaths(*start, std::string(), paths);
        p.Reply(Out::GetPathsResult{request.rootKVCPath, std::move(paths)});
    }
};

// The handlers depend on shared ownership: without it shared_from_this throws in RunMutation, and
// the weak pointer taken in Subscribe would not lock. The private Token keeps other callers from
// the constructor, which has to be public for make_shared.
std::shared_ptr<Publisher> Publisher::Create(Controller::KeyValueCoding* root, Send send)
{
    return std::make_shared<Publisher>(Token{}, root, std::move(send));
}

Publisher::Publisher(Token, Controller::KeyValueCoding* root, Send send) : m_root(root), m_send(std::move(send))
{
    using namespace RemoteParams_details;
    m_typeRegistry["bool"] = std::make_shared<RemoteParamPublish<BoolParamInfo>>();
    m_typeRegistry["float"] = std::make_shared<RemoteParamPublish<FloatParamInfo>>();
    m_typeRegistry["enum"] = std::make_shared<RemoteParamPublish<EnumParamInfo>>();
    m_typeRegistry["string"] = std::make_shared<StringParamPublish>();
}

Publisher::~Publisher()
{
    // Ended before the delegates they came from.
    m_subscriptions.clear();
}

void Publisher::EndSubscriptions()
{
    m_subscriptions.clear();
}

void Publisher::SetPublishDelegate(const std::string& typeName, std::shared_ptr<PublishDelegate> delegate)
{
    // Only later requests see the change; subscriptions made through the earlier delegate stay in
    // m_subscriptions.
    if (delegate)
        m_typeRegistry[typeName] = std::move(delegate);
    else
        m_typeRegistry.erase(typeName);
}

void Publisher::ReceiveMessageFromSubscriber(array_ref<char> packet)
{
    const std::optional<Request> request = DecodeMessage(packet);
    if (!request)
        return;
    try {
        std::visit(Handler{*this}, *request);
    } catch (const std::exception&) {
        // Out of memory or a reply too large to write: the request goes unanswered.
    }
}

std::string Publisher::getTypeDescription(const Controller::KVCAny& value) const
{
    for (const auto& [name, delegate] : m_typeRegistry) {
        // The try sits inside the loop so that one delegate's exception moves on to the next name.
        // The trial's keepAlive is a temporary, gone before the name is returned.
        try {
            // A trial subscription, released at once.
            if (delegate->SubscribeWithCallback(value, [](array_ref<char>) {}))
                return name;
        } catch (const std::exception&) {
            // Not a value this delegate can take.
        }
    }
    return GetMutation(value) ? "mutation" : "unknown";
}

PublishDelegate* Publisher::FindDelegate(const std::string& type) const
{
    const auto it = m_typeRegistry.find(type);
    return it == m_typeRegistry.end() ? nullptr : it->second.get();
}

// Runs on the thread of an event as well as on the request thread, so it touches m_send, which is
// const, and not the two maps, which have no lock.
void Publisher::Reply(const Out::Message& message) const
{
    const LiteBytes bytes = EncodeMessage(message);
    if (m_send)
        m_send(bytes);
}

void Publisher::ListPaths(const Controller::KeyValueCoding& node, const std::string& prefix,
                          Out::PathList& paths) const
{
    // Nodes are walked into and not listed themselves, so an empty node adds nothing. A node "a"
    // holding the value "b" gives the entry "a.b" from the root, but "b" when the request starts
    // at "a".
    for (const XqCore::Private::String& key : node.ListKeys()) {
        const std::string path = prefix.empty() ? key.StdString() : prefix + "." + key.StdString();
        const Controller::KVCAny child = node.LookupKey(key.View());
        if (const auto* childNode = child.GetAs<Controller::KeyValueCoding>())
            ListPaths(*childNode, path, paths);
        else
            paths.emplace_back(path, getTypeDescription(child));
    }
}

} // namespace RKVCLite
