#pragma once

#include "PluginCore/Plugin/FloatingPointMode.h"
#include "XqBase/common/CriticalSection.h"
#include "controller/CanvasUICodeToken.h"

#include <memory>
#include <optional>

namespace UI {

// The standalone program's UI code token: canvas code of every window of the process runs under
// one shared critical section, and from the first entry to the last exit the entering thread runs
// with flush-to-zero, denormals-are-zero and the denormal, divide-by-zero, overflow and underflow
// exceptions masked. Nested entries on the owning thread only count. UI thread; it never reports
// canvas code as paused.
class ApplicationUICodeToken : public UI::CanvasUICodeToken {
public:
    ApplicationUICodeToken();
    ~ApplicationUICodeToken() override;

    void OnEntered() override;
    void OnLeaving() override;

private:
    std::optional<ScopedProcessingFloatMode> m_floatMode;
};

} // namespace UI
