#pragma once

#include "PluginCore/Context/IPCInterface.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"

#include <memory>
#include <optional>
#include <vector>

namespace Context {

// The link from this instance to at most one other: a target peer, and the connected peer, which
// is the target while that instance is among the interface's publishers.
// Threads: as IPCInterface.
class OneToOneConnection : public Trackable {
public:
    explicit OneToOneConnection(const std::shared_ptr<IPCInterface>& ipc);

    void SetTargetPeer(std::optional<Util::Uuid> target);
    const std::optional<Util::Uuid>& GetTargetPeer() const { return m_targetPeer; }
    const std::optional<Util::Uuid>& GetConnectedPeer() const { return m_connectedPeer; }
    // Re-computes the connected peer; a change emits PeerAboutToChange, takes the new peer and
    // emits PeerChanged.
    void UpdateConnection();

    Connectable<>& PeerAboutToChange() { return m_peerAboutToChange; }
    Connectable<>& PeerChanged() { return m_peerChanged; }

    // The connected peer's values for the keys and the subscriptions that keep them current, which
    // the connection does not keep: the values stay current while the caller holds them. Nothing
    // without a connected peer or when the peer lacks a key.
    std::optional<IPCInterface::Resolved> Subscribe(const std::vector<IPCInterface::ResolveKey>& keys);

private:
    Signal<> m_peerAboutToChange;
    Signal<> m_peerChanged;
    std::weak_ptr<IPCInterface> m_ipc;
    std::optional<Util::Uuid> m_connectedPeer;
    std::optional<Util::Uuid> m_targetPeer;
};

} // namespace Context
