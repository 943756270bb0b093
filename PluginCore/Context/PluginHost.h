#pragma once

#include "XqBase/common/String.h"

#include <memory>
#include <optional>

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace Context {

// What the context needs of the plug-in object that owns it. The plug-in object implements it and,
// right after creating the context, stores a pointer to this interface as the context's host value
// (ContextBase::SetHost(boost::any(static_cast<Context::PluginHost*>(plugin)))). A context without
// one (the standalone program) skips what needs it. UI thread.
class PluginHost {
public:
    virtual ~PluginHost() = default;

    // Whether usage analytics are on now (the analytics manager holds a backend).
    virtual bool IsAnalyticsEnabled() const = 0;
    // The plug-in's shared configuration file; may be empty.
    virtual std::shared_ptr<XqCore::Private::ConfigFileImpl> GetConfigFile() const = 0;
    // The open editor window, null while no editor is open. Opaque to the context.
    virtual void* GetOpenEditorWindow() const = 0;
    // The name of the host's track the instance sits on, when the host tells one.
    virtual std::optional<XqCore::Private::String> GetTrackName() = 0;
};

} // namespace Context
