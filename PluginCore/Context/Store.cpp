/*
 * Keeps the instance's value map alive and passes each dispatched action to the handlers in turn,
 * synchronously on the calling thread.
 */
#include "PluginCore/Context/Store.h"

#include "controller/KeyValueCoding.h"

namespace XqBase {

// m_state is built from m_owner, so m_owner must stay declared first.
Store::Store(std::shared_ptr<Controller::KeyValueCodingMap> stateObject)
    : m_owner(std::move(stateObject)), m_state(m_owner.get())
{
}

void Store::DispatchAny(const boost::any& action) const
{
    const auto begin = m_handlers.begin();
    const auto end = m_handlers.end();
    for (auto handler = begin; handler != end; ++handler) {
        const State copy = m_state;
        (*handler)(action, copy);
    }
}

} // namespace XqBase
