#pragma once

#include "PluginCore/Context/IPCInterface.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"

#include <memory>
#include <optional>
#include <vector>

namespace Context {

// The link from this instance to at most one other: a requested target, and the effective target,
// which is the requested one while that instance is among the interface's publishers.
// Threads: as IPCInterface.
class OneToOneConnection : public Trackable {
public:
    explicit OneToOneConnection(const std::shared_ptr<IPCInterface>& ipc);

    void SetRequestedTarget(std::optional<Util::Uuid> target);
    const std::optional<Util::Uuid>& GetRequestedTarget() const { return m_requested; }
    const std::optional<Util::Uuid>& GetTarget() const { return m_target; }
    // Re-computes the effective target; a change emits TargetWillChange, takes the new target and
    // emits TargetChanged.
    void Reevaluate();

    Connectable<>& TargetWillChange() { return m_willChange; }
    Connectable<>& TargetChanged() { return m_changed; }

    // The target's values for the keys and the subscriptions that keep them current, which the
    // connection does not keep: the values stay current while the caller holds them. Nothing
    // without a target or when the target lacks a key.
    std::optional<IPCInterface::Resolved> Resolve(const std::vector<IPCInterface::ResolveKey>& keys);

private:
    Signal<> m_willChange;
    Signal<> m_changed;
    std::weak_ptr<IPCInterface> m_ipc;
    std::optional<Util::Uuid> m_target;
    std::optional<Util::Uuid> m_requested;
};

} // namespace Context
