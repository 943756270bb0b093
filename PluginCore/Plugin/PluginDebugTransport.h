#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class Plugin;

// The developer's remote view of one instance's value tree over the debug transport: it decodes the
// messages that arrive from the hook and sends its own through `send`. The remote value messaging
// layer completes it and installs a factory with Plugin::SetDebugTransportFactory. The transport
// exists only while the developer setting "EnableDebugTransport" is on; without it, or without a
// factory, incoming messages are dropped. Threads: the host's UI thread.
class PluginDebugTransport {
public:
    using Send = std::function<void(std::span<const std::uint8_t>)>;
    virtual ~PluginDebugTransport() = default;
    virtual void Receive(std::span<const std::uint8_t> message) = 0;
};

using PluginDebugTransportFactory =
    std::function<std::shared_ptr<PluginDebugTransport>(Plugin& plugin, PluginDebugTransport::Send send)>;
