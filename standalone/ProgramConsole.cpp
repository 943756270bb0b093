/*
 * Opens a hidden console entry from a mouse gesture and answers the console's requests to the
 * program. A mouse release is converted to the view's own coordinates and tested together with the
 * held keys; a match opens a one-line entry, and the accepted line goes to the command manager.
 * Until SetConsole has supplied both a frame and a manager, the gesture has no effect.
 */
#include "standalone/ProgramConsole.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/native/NativeTextEntry.h"
#include "glass/core/Event.h"
#include "platform/sysinfo/SystemInfo.h"
#include "standalone/ProductInfo.h"

#include <fmt/format.h>

#include <utility>

namespace Plumbline {

namespace {

using XqCore::Private::String;

constexpr float kStripRight = 100.0f;
constexpr float kStripBottom = 10.0f;
constexpr int kPromptWidth = 150;

} // namespace

// The modifier choice is read once here, so a later change to it does not reach an existing view.
SneakyConsoleView::SneakyConsoleView(MVTag tag, const Rect& frame)
    : View(tag, frame), m_option(Glass::ReadEQOptionModifier())
{
}

SneakyConsoleView::~SneakyConsoleView() = default;

void SneakyConsoleView::SetConsole(UI::Frame* frame, std::shared_ptr<ConsoleCommand::Manager> manager)
{
    m_frame = frame;
    m_consoleManager = std::move(manager);
}

// With the keys held, a release at (100, 10) counts because both limits are inclusive, (101, 10)
// does not, and (-5, -3) does.
bool SneakyConsoleView::IsConsoleGesture(const Point& location, std::uint32_t modifiers,
                                         Glass::EQOptionModifier option)
{
    using Glass::KeyModifier;
    using Glass::KeyModifierBit;
    const bool shift = (modifiers & KeyModifierBit(KeyModifier::SHIFT)) != 0;
    const bool commandOrControl =
        (modifiers & (KeyModifierBit(KeyModifier::COMMAND) | KeyModifierBit(KeyModifier::CONTROL))) != 0;
    // Alt, or what the window manager leaves free in its place.
    const bool alt = Glass::HoldsEQOption(modifiers, option);
    // No lower bound: a release dragged off the strip up or left still counts; NaN never does.
    const bool inside = location.x <= kStripRight && location.y <= kStripBottom;
    return shift && commandOrControl && alt && inside;
}

void SneakyConsoleView::MouseUp(Glass::Event& event)
{
    const auto* mouse = dynamic_cast<const Glass::MouseEvent*>(&event);
    if (!mouse)
        return;
    // The keys come from a separate event type; an event that lacks it is treated as having none
    // held and so fails the gesture test.
    const auto* keys = dynamic_cast<const Glass::ModifierEvent*>(&event);
    // The event's location is relative to the window. With the view's origin at (20, 5), a release
    // at (60, 12) becomes (40, 7).
    const Point origin = GetOriginInWindow();
    const Point local(mouse->location.x - origin.x, mouse->location.y - origin.y);
    if (IsConsoleGesture(local, keys ? keys->modifiers : 0u, m_option))
        ShowConsolePrompt();
}

void SneakyConsoleView::ShowConsolePrompt()
{
    if (!m_frame || !m_consoleManager)
        return;
    // Each gesture starts from an empty line.
    String line;
    // The entry opens at the strip's lower right corner. The strip's own limits are used as frame
    // coordinates, which fits a strip that starts at the frame's top-left corner.
    const unsigned result = UI::Native::EditTextInPlace(*m_frame, UI::Point{static_cast<int>(kStripRight),
                                                                            static_cast<int>(kStripBottom)},
                                                        line, kPromptWidth, {}, 0);
    // Only cancelling stops here; an empty line that was accepted still goes to the manager.
    if (result == UI::Native::TextEntryCancelled)
        return;
    // The manager may outlive this view's reference while it runs.
    const std::shared_ptr<ConsoleCommand::Manager> manager = m_consoleManager;
    manager->Execute(String(line));
}

// The three pointers are kept without ownership, so the objects behind them must live as long as
// the delegate is used.
MainWindowConsoleCommandDelegate::MainWindowConsoleCommandDelegate(UI::Frame* frame, DSP::DSPSetBase* dspSet,
                                                                   XqCore::Private::ConfigFileImpl* settings)
    : m_frame(frame), m_dspSet(dspSet), m_settings(settings)
{
}

void MainWindowConsoleCommandDelegate::ShowPaletteEditor()
{
    // Without a frame, or with a frame that has no canvas, the request is dropped.
    if (m_frame && m_frame->GetCanvas())
        m_frame->GetCanvas()->ShowPaletteEditor(m_frame);
}

String MainWindowConsoleCommandDelegate::GetVersionText()
{
    const ProductInfo& info = GetProductInfo();
    return String(fmt::format("{shortName} {buildInfoString}{newLine}{osVersion}{newLine}",
                              fmt::arg("shortName", info.shortProductCode.StdString()),
                              fmt::arg("buildInfoString", info.buildInformation.StdString()),
                              fmt::arg("newLine", "\r\n"), fmt::arg("osVersion", XqPlatform::SysInfo::OsVersionName(true))));
}

} // namespace Plumbline
