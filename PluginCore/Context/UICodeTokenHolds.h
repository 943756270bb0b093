#pragma once

#include "controller/CanvasUICodeToken.h"

#include <memory>
#include <optional>

namespace Context {

// Holds on an instance's UI-code token for code that arrives from elsewhere. Threads: any; a hold
// ends on the thread that took it.
struct UICodeTokenHolds {
    using Hold = std::shared_ptr<void>;

    // Enters the token (waiting for its lock) and keeps it entered while the hold lives; nothing
    // when the token refuses entry. A null token gives a hold that does nothing.
    static std::optional<Hold> EnterUnlessRefused(const std::shared_ptr<UI::CanvasUICodeToken>& token);
    // Gives the token's lock up while the hold lives and takes it back, as often as it was held.
    static Hold Suspend(const std::shared_ptr<UI::CanvasUICodeToken>& token);
};

} // namespace Context
