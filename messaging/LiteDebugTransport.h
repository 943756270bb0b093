#pragma once

#include "PluginCore/Plugin/PluginDebugTransport.h"
#include "controller/KeyValueCoding.h"
#include "messaging/LitePublisher.h"

#include <memory>

// The instance's side of the debug transport: a lite publisher over the instance's value tree,
// values and meter streams, fed with the packets that the hook passes in and answering through
// the plug-in's sink. The plug-in creates it only while the developer setting
// "EnableDebugTransport" is on.
// Threads: the host's UI thread; events leave from the thread that changes a subscribed value.
namespace RKVCLite {

class LiteDebugTransport final : public PluginDebugTransport {
public:
    // Keeps the tree alive as long as the publisher that serves it.
    LiteDebugTransport(std::shared_ptr<Controller::KeyValueCoding> tree, Send send);

    void Receive(std::span<const std::uint8_t> message) override;
    Publisher& GetPublisher() const { return *m_publisher; }

private:
    std::shared_ptr<Controller::KeyValueCoding> m_tree;
    std::shared_ptr<Publisher> m_publisher;
};

// The factory for Plugin::SetDebugTransportFactory: a transport over the value tree of the
// instance's context, none for an instance whose context has no value tree.
PluginDebugTransportFactory MakeLiteDebugTransportFactory();

} // namespace RKVCLite
