#include "platform/webview/FakeWebRuntime.h"

namespace XqPlatform::WebView {

namespace {

// Runs a copy of a handler, so one that replaces or drops the handlers while it runs is safe.
template <class F, class... A> auto Call(const F& handler, A&&... args)
{
    const F copy = handler;
    return copy(std::forward<A>(args)...);
}

} // namespace

void FakeWebController::PostMessage(const WebMessage& message)
{
    if (messageHandler)
        Call(messageHandler, message);
}

void FakeWebController::LoadDocument()
{
    if (domHandler)
        Call(domHandler);
}

void FakeWebController::ChangeTitle(std::string newTitle)
{
    title = std::move(newTitle);
    if (titleHandler)
        Call(titleHandler);
}

std::optional<bool> FakeWebController::PressKey(const KeyMessage& key)
{
    if (!keyHandler)
        return std::nullopt;
    return Call(keyHandler, key);
}

std::optional<bool> FakeWebController::RequestFocusOut(FocusReason reason)
{
    if (!moveFocusHandler)
        return std::nullopt;
    return Call(moveFocusHandler, reason);
}

std::optional<ResourceReply> FakeWebController::RequestResource(std::string_view uri)
{
    if (!resourceHandler)
        return std::nullopt;
    return Call(resourceHandler, uri);
}

void FakeWebController::CompleteScript(std::size_t index, bool succeeded)
{
    if (index < scripts.size() && scripts[index].completed) {
        const auto completed = std::move(scripts[index].completed);
        scripts[index].completed = nullptr;
        completed(succeeded);
    }
}

void FakeWebController::FailProcess()
{
    if (failedHandler)
        Call(failedHandler);
}

void FakeWebRuntime::CreateController(const ControllerSettings& settings, WindowHandle parent,
                                      CreationCompleted completed)
{
    creations.push_back({settings, parent, std::move(completed), false});
}

WindowHandle FakeWebRuntime::GetParentOf(WindowHandle window)
{
    const auto found = parents.find(window);
    return found != parents.end() ? found->second : 0;
}

int FakeWebRuntime::GetWindowDpi(WindowHandle window)
{
    const auto found = dpi.find(window);
    return found != dpi.end() ? found->second : 96;
}

void FakeWebRuntime::PostKeyMessage(WindowHandle window, const KeyMessage& message)
{
    postedKeys.push_back({window, message});
}

std::shared_ptr<FakeWebController> FakeWebRuntime::Complete(std::size_t index, bool succeeded)
{
    if (index >= creations.size() || creations[index].done)
        return nullptr;
    Creation& creation = creations[index];
    creation.done = true;
    std::shared_ptr<FakeWebController> controller;
    if (succeeded) {
        controller = std::make_shared<FakeWebController>();
        controller->parent = creation.parent;
    }
    const CreationCompleted completed = std::move(creation.completed);
    completed(controller);
    return controller;
}

} // namespace XqPlatform::WebView
