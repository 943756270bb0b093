#pragma once

#include <boost/any.hpp>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Controller {
class KeyValueCodingMap;
}

namespace XqBase {

// A non-owning handle to the instance's shared state (its value map), handed to every handler.
class State {
public:
    State() = default;
    explicit State(Controller::KeyValueCodingMap* object) : m_object(object) {}
    Controller::KeyValueCodingMap* Get() const { return m_object; }

private:
    Controller::KeyValueCodingMap* m_object = nullptr;
};

// The instance's synchronous action bus: every handler receives every dispatched action, in the
// order the handlers were registered, with the state handle. Handlers recognise the action types
// they know and ignore the rest.
// Threads: one thread at a time, no lock (UI thread); dispatches and registrations must not overlap
// and a handler must not register another handler.
class Store {
public:
    using Handler = std::function<void(const boost::any&, State)>;

    explicit Store(std::shared_ptr<Controller::KeyValueCodingMap> stateObject);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void AddHandler(Handler handler) { m_handlers.push_back(std::move(handler)); }
    std::size_t GetHandlerCount() const { return m_handlers.size(); }

    // An empty handler slot raises std::bad_function_call; later handlers are then not called.
    void DispatchAny(const boost::any& action) const;
    template <class Action> void Dispatch(Action action) { DispatchAny(boost::any(std::move(action))); }

    State GetState() const { return m_state; }

private:
    std::shared_ptr<Controller::KeyValueCodingMap> m_owner;
    State m_state;
    std::vector<Handler> m_handlers;
};

} // namespace XqBase
