#pragma once

#include "XqBase/Util/Dictionary.h"

#include <boost/any.hpp>

#include <memory>

namespace DSP {
class DSPSetBase;
}
namespace UI {
class Canvas;
class CanvasUICodeToken;
} // namespace UI
namespace Util {
class HistoryDelegate;
}
namespace XqCore::Private {
class ConfigFileImpl;
}

namespace Context {

// The state tree of the host state, presets and user-interface state.
using StateTree = Util::Dictionary;

// Base of every per-instance context: hooks with neutral defaults that the plug-in object calls at
// fixed moments, the instance's UI code token and a reference to the host object. Takes no lock.
// Threads: SetHistoryDelegate runs on the creating thread without a plug-in lock; OnPostInit and the
// two DSP notifications on the thread of the host request (processing or UI thread) under its
// plug-in lock; every other hook on the UI thread.
class ContextBase {
public:
    explicit ContextBase(std::shared_ptr<UI::CanvasUICodeToken> token) : m_token(std::move(token)) {}
    virtual ~ContextBase() = default;
    ContextBase(const ContextBase&) = delete;
    ContextBase& operator=(const ContextBase&) = delete;

    virtual void OnPostInit(DSP::DSPSetBase*, XqCore::Private::ConfigFileImpl*) {}
    virtual void OnCanvasCreated(UI::Canvas*) {}
    virtual void SetHistoryDelegate(Util::HistoryDelegate*) {}
    virtual StateTree GetUIState() { return {}; }
    virtual StateTree GetDefaultUIState() { return {}; }
    virtual void SetUIState(StateTree) {}
    virtual void SetUIStateFromHostDefault(StateTree tree)
    {
        StateTree copy = tree;
        SetUIState(std::move(copy));
    }
    virtual void OnIdle() {}
    virtual void OnDSPWillReconfigure() {}
    virtual void OnDSPDidReconfigure() {}
    virtual void OnEditorOpened() {}
    virtual void OnEditorClosed() {}
    // The host's name or other facts of the track changed.
    virtual void OnHostTrackInfoChanged() {}

    const std::shared_ptr<UI::CanvasUICodeToken>& GetUICodeToken() const { return m_token; }
    const boost::any& GetHost() const { return m_host; }
    // Replacing the host value destroys the previous one.
    void SetHost(boost::any host) { m_host = std::move(host); }

private:
    std::shared_ptr<UI::CanvasUICodeToken> m_token;
    boost::any m_host;
};

} // namespace Context
