/*
 * Wraps two kinds of token guard in a type-erased shared pointer, so copies of a hold share one
 * guard and the last copy to go ends it.
 */
#include "PluginCore/Context/UICodeTokenHolds.h"

namespace Context {

std::optional<UICodeTokenHolds::Hold> UICodeTokenHolds::EnterUnlessRefused(
    const std::shared_ptr<UI::CanvasUICodeToken>& token)
{
    std::optional<UI::CanvasUICodeTokenSentry> sentry = UI::CanvasUICodeTokenSentry::TryEnter(token);
    if (!sentry)
        return std::nullopt;
    // Moving the sentry to the heap keeps the token entered after this function returns.
    return Hold(std::make_shared<UI::CanvasUICodeTokenSentry>(std::move(*sentry)));
}

UICodeTokenHolds::Hold UICodeTokenHolds::Suspend(const std::shared_ptr<UI::CanvasUICodeToken>& token)
{
    if (!token)
        return Hold();
    return std::make_shared<UI::CanvasUILockHolder>(UI::PauseCanvasUserCode(token));
}

} // namespace Context
