/*
 * Follows one chosen instance and reports when it comes and goes. A new target or a change of the
 * interface's publishers leads to UpdateConnection, which compares the target with the publisher
 * list and signals around a switch. Subscribe reads from the connected peer only, so it yields
 * nothing while the target is absent.
 */
#include "PluginCore/Context/OneToOneConnection.h"

#include <algorithm>

namespace Context {

OneToOneConnection::OneToOneConnection(const std::shared_ptr<IPCInterface>& ipc) : m_ipc(ipc)
{
    if (ipc)
        ipc->PublishersChanged().Connect(*this, [this] { UpdateConnection(); });
}

void OneToOneConnection::SetTargetPeer(std::optional<Util::Uuid> target)
{
    m_targetPeer = target;
    UpdateConnection();
}

void OneToOneConnection::UpdateConnection()
{
    std::optional<Util::Uuid> next;
    if (m_targetPeer) {
        if (const std::shared_ptr<IPCInterface> ipc = m_ipc.lock()) {
            const auto publishers = ipc->GetPublishers();
            if (std::any_of(publishers.begin(), publishers.end(),
                            [&](const IPCInterface::Publisher& p) { return p.uuid == *m_targetPeer; }))
                next = m_targetPeer;
        }
    }
    // Two empty values are equal, so publishers coming and going emit nothing unless the target
    // itself appears or leaves.
    if (next == m_connectedPeer)
        return;
    m_peerAboutToChange.Emit();
    m_connectedPeer = next;
    m_peerChanged.Emit();
}

std::optional<IPCInterface::Resolved>
OneToOneConnection::Subscribe(const std::vector<IPCInterface::ResolveKey>& keys)
{
    const std::shared_ptr<IPCInterface> ipc = m_ipc.lock();
    if (!m_connectedPeer || !ipc)
        return std::nullopt;
    std::optional<IPCInterface::Resolved> resolved = ipc->Resolve(*m_connectedPeer, keys);
    // A partial answer counts as none: three keys with two values give nullopt.
    if (!resolved || resolved->values.size() != keys.size())
        return std::nullopt;
    return resolved;
}

} // namespace Context
