#include "PluginCore/Context/OneToOneConnection.h"

#include <algorithm>

namespace Context {

OneToOneConnection::OneToOneConnection(const std::shared_ptr<IPCInterface>& ipc) : m_ipc(ipc)
{
    if (ipc)
        ipc->PublishersChanged().Connect(*this, [this] { Reevaluate(); });
}

void OneToOneConnection::SetRequestedTarget(std::optional<Util::Uuid> target)
{
    m_requested = target;
    Reevaluate();
}

void OneToOneConnection::Reevaluate()
{
    std::optional<Util::Uuid> next;
    if (m_requested) {
        if (const std::shared_ptr<IPCInterface> ipc = m_ipc.lock()) {
            const auto publishers = ipc->GetPublishers();
            if (std::any_of(publishers.begin(), publishers.end(),
                            [&](const IPCInterface::Publisher& p) { return p.uuid == *m_requested; }))
                next = m_requested;
        }
    }
    if (next == m_target)
        return;
    m_willChange.Emit();
    m_target = next;
    m_changed.Emit();
}

std::optional<IPCInterface::Resolved> OneToOneConnection::Resolve(const std::vector<IPCInterface::ResolveKey>& keys)
{
    const std::shared_ptr<IPCInterface> ipc = m_ipc.lock();
    if (!m_target || !ipc)
        return std::nullopt;
    std::optional<IPCInterface::Resolved> resolved = ipc->Resolve(*m_target, keys);
    if (!resolved || resolved->values.size() != keys.size())
        return std::nullopt;
    return resolved;
}

} // namespace Context
