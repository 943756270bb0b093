#include "PluginCore/Context/UICodeTokenHolds.h"

namespace Context {

namespace {
struct EnteredHold {
    explicit EnteredHold(std::shared_ptr<UI::CanvasUICodeToken> t) : token(std::move(t)), scope(*token) {}
    std::shared_ptr<UI::CanvasUICodeToken> token;
    UI::CanvasUICodeToken::Scope scope;
};
} // namespace

std::optional<UICodeTokenHolds::Hold> UICodeTokenHolds::EnterUnlessRefused(
    const std::shared_ptr<UI::CanvasUICodeToken>& token)
{
    if (!token)
        return Hold(std::make_shared<int>(0));
    auto hold = std::make_shared<EnteredHold>(token);
    if (token->ShouldSkip())
        return std::nullopt;
    return Hold(std::move(hold));
}

UICodeTokenHolds::Hold UICodeTokenHolds::Suspend(const std::shared_ptr<UI::CanvasUICodeToken>& token)
{
    if (!token)
        return Hold();
    return token->Pause();
}

} // namespace Context
