/*
 * Turns pointer, focus and condition state into one of two window alphas. Update stores its inputs
 * and hands over to apply, which either sets the active alpha at once or starts a timer whose tick
 * sets the idle one. The flags change only through Update, while the conditions are asked afresh
 * by apply and by tick.
 */
#include "editor/eq/HUDTransparencyController.h"

#include "canvas/core/SimpleTimer.h"
#include "canvas/core/Window.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Rodedo {

HUDTransparencyController::~HUDTransparencyController() = default;

void HUDTransparencyController::Update(const Settings& settings, bool mouseInside, bool hasFocus,
                                       bool ignoreConditions, Condition keepVisible, UI::Window& window,
                                       std::shared_ptr<UI::CanvasUICodeToken> token)
{
    m_mouseInside = mouseInside;
    m_hasFocus = hasFocus;
    m_ignoreConditions = ignoreConditions;
    // An empty function is not stored, so anyConditionHolds can call its entries unchecked, and a
    // later update can still supply the first condition.
    if (m_keepVisibleConditions.empty() && keepVisible)
        m_keepVisibleConditions.push_back(std::move(keepVisible));
    m_settings = settings;
    apply(window, std::move(token));
}

void HUDTransparencyController::apply(UI::Window& window, std::shared_ptr<UI::CanvasUICodeToken> token)
{
    bindWindow(window);
    if (!m_mouseInside && !m_hasFocus && (m_ignoreConditions || !anyConditionHolds())) {
        // Every call that ends here restarts the full delay. A period the timer cannot take is
        // clamped rather than left to wrap.
        const std::int64_t period =
            std::clamp<std::int64_t>(m_settings.fadeDelayMs, 1, std::numeric_limits<unsigned>::max());
        m_idleTimer.reset();
        m_idleTimer = std::make_unique<UI::SimpleTimer>([this] { tick(); }, static_cast<unsigned>(period),
                                                        std::move(token), 0);
        return;
    }
    m_idleTimer.reset();
    setAlpha(m_settings.activeAlpha);
}

bool HUDTransparencyController::anyConditionHolds() const
{
    return std::any_of(m_keepVisibleConditions.begin(), m_keepVisibleConditions.end(),
                       [](const Condition& condition) { return condition(); });
}

void HUDTransparencyController::tick()
{
    // The conditions come before the flags here, unlike in apply.
    if (!m_ignoreConditions && anyConditionHolds())
        return;
    // Returning early leaves the timer object in place, so IsWaiting stays true; only the path
    // that fades releases it.
    if (m_mouseInside || m_hasFocus)
        return;
    setAlpha(m_settings.idleAlpha);
    m_idleTimer.reset();
}

void HUDTransparencyController::setAlpha(std::uint8_t alpha)
{
    if (m_window)
        m_window->SetOwnAlpha(alpha);
}

void HUDTransparencyController::bindWindow(UI::Window& window)
{
    if (m_window == &window)
        return;
    // Ends the subscription to the previous window first; otherwise its destruction would clear
    // the pointer that by then names the new one.
    m_windowWatch.reset();
    m_windowWatch.emplace();
    m_window = &window;
    (void)window.DestroyedSignal().Connect(*m_windowWatch, [this] {
        m_idleTimer.reset();
        m_window = nullptr;
    });
}

} // namespace Rodedo
