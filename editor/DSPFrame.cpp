/*
 * Finds the controllers behind the editor's windows and routes mouse messages by them. Names of an
 * element and a parameter lead through the DSP set to the element's controller set. For the
 * pointer the path runs the other way: a window under the point yields controllers, these become
 * pairs of element and parameter name, and InterceptMouseMessage offers a non-empty list to the
 * plug-in. The frame holds plain pointers to the plug-in, DSP set, settings and main window, so
 * they must outlive its use of them.
 */
#include "editor/DSPFrame.h"

#include "PluginCore/Plugin/Plugin.h"
#include "XqBase/Util/ChannelConfig.h"
#include "canvas/core/Window.h"
#include "canvas/native/PlatformSupport.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/element/ControllerSet.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementDispatcherControllerSet.h"
#include "editor/MainPluginWindow.h"
#include "glass/core/EQOptionModifier.h"
#include "glass/core/Event.h"

#include <boost/any.hpp>

namespace UI {

namespace {

DSP::DSPSet* DSPSetOf(Plugin* plugin)
{
    return plugin ? plugin->GetDSPSet() : nullptr;
}

// The element parameter a controller stands for, when it is one.
std::optional<DSPFrame::ElementParameter> ElementParameterOf(Object* controller)
{
    // Held in a boost::any because not every binding names an element parameter. A null controller
    // fails all three casts and gives nullopt.
    boost::any binding;
    if (auto* f = dynamic_cast<Controller::FloatParam*>(controller))
        binding = f->GetBinding();
    else if (auto* e = dynamic_cast<Controller::EnumParam*>(controller))
        binding = e->GetBinding();
    else if (auto* b = dynamic_cast<Controller::BoolParam*>(controller))
        binding = b->GetBinding();
    else
        return std::nullopt;
    // The pointer form of any_cast answers null for another type of binding instead of throwing.
    if (const auto* pair = boost::any_cast<Controller::ElementParamIdentity>(&binding))
        return DSPFrame::ElementParameter(pair->first, pair->second);
    return std::nullopt;
}

// `ask` runs only once the set, the element and its controller set have been found; a gap at any
// step gives null. The local shared_ptr ends with the call, so the result keeps no element alive.
template <class P, class Ask>
P* ElementController(DSP::DSPSet* set, const XqCore::Private::String& element, Ask ask)
{
    if (!set)
        return nullptr;
    const std::shared_ptr<DSP::Element> found = set->FindElement(element);
    if (!found)
        return nullptr;
    Controller::ControllerSet* controllers = found->GetControllerSet();
    return controllers ? ask(*controllers) : nullptr;
}

} // namespace

DSPFrame::DSPFrame(Canvas* canvas, const Rect& rect, Plugin* plugin, MainPluginWindow* mainWindow)
    : ControllerSetFrame(canvas), m_plugin(plugin), m_dspSet(DSPSetOf(plugin)), m_mainWindow(mainWindow)
{
    SetFrameRect(rect);
    // Without a plug-in the settings stay null and the rate, configuration and channel count stay
    // 0.
    if (plugin) {
        m_settings = plugin->GetConfigFile().get();
        m_sampleRate = plugin->GetSamplingRate();
        m_channelConfig = static_cast<std::uint32_t>(plugin->GetChannelConfig());
        m_channelCount = plugin->GetNumChannels();
    }
}

// m_channelCount is worked out from the argument because it is declared, and so initialised,
// before m_channelConfig. m_plugin stays null, so mouse messages are not offered to a host, while
// the console gesture still reaches the main window.
DSPFrame::DSPFrame(Canvas* canvas, const Rect& rect, DSP::DSPSet* dspSet, float sampleRate,
                   std::uint32_t channelConfig, XqCore::Private::ConfigFileImpl* settings, MainPluginWindow* mainWindow)
    : ControllerSetFrame(canvas), m_dspSet(dspSet), m_settings(settings), m_mainWindow(mainWindow),
      m_sampleRate(sampleRate), m_channelCount(DSP::GetNumChannels(static_cast<DSP::ChannelConfig>(channelConfig))),
      m_channelConfig(channelConfig)
{
    SetFrameRect(rect);
}

Controller::FloatParam* DSPFrame::GetFloatParam(const String& keyPath)
{
    return Controller::GetParam<Controller::FloatParam>(*this, keyPath);
}

Controller::BoolParam* DSPFrame::GetBoolParam(const String& keyPath)
{
    return Controller::GetParam<Controller::BoolParam>(*this, keyPath);
}

Controller::EnumParam* DSPFrame::GetEnumParam(const String& keyPath)
{
    return Controller::GetParam<Controller::EnumParam>(*this, keyPath);
}

Controller::FloatParam* DSPFrame::GetElementFloatController(const String& element, const String& parameter)
{
    return ElementController<Controller::FloatParam>(
        m_dspSet, element, [&](Controller::ControllerSet& set) { return set.GetFloatParam(parameter); });
}

Controller::BoolParam* DSPFrame::GetElementBoolController(const String& element, const String& parameter)
{
    return ElementController<Controller::BoolParam>(
        m_dspSet, element, [&](Controller::ControllerSet& set) { return set.GetBoolParam(parameter); });
}

Controller::EnumParam* DSPFrame::GetElementEnumController(const String& element, const String& parameter)
{
    return ElementController<Controller::EnumParam>(
        m_dspSet, element, [&](Controller::ControllerSet& set) { return set.GetEnumParam(parameter); });
}

std::vector<DSPFrame::ElementParameter> DSPFrame::GetControllersAtPoint(Point point)
{
    std::vector<Object*> found;
    FunctionWindowVisitor visitor(
        [&](Window* window) {
            if (!window->HasControllersProvider())
                return WindowVisitor::Continue;
            // The point is turned into the window's own coordinates. A window that provides
            // controllers but has none at this point does not end the search.
            found = window->GetControllersAtPoint(window->FrameToLocal(point));
            return found.empty() ? WindowVisitor::Continue : WindowVisitor::Stop;
        },
        nullptr);
    bool reported = false;
    // A shown dialog keeps the rest of the frame from the pointer.
    if (FrameDialog* dialog = GetVisibleDialog(); dialog && dialog->GetDialogWindow())
        reported = visitWindowAtPoint(dialog->GetDialogWindow(), point, visitor);
    else
        reported = visitWindowsAtPoint(point, visitor);
    std::vector<ElementParameter> pairs;
    if (!reported)
        return pairs;
    // Controllers bound to something else are dropped and no other window is tried in their place,
    // so the list can be empty even though a window reported.
    for (Object* controller : found)
        if (std::optional<ElementParameter> pair = ElementParameterOf(controller))
            pairs.push_back(std::move(*pair));
    return pairs;
}

bool DSPFrame::InterceptMouseMessage(MouseMessage message, Point point, unsigned modifiers, float, float)
{
    // Either button counts. With the limits of 19 below, a double-click at (19, 19) belongs to the
    // corner and one at (20, 19) does not.
    const bool doubleClick = message == LeftMouseDoubleClick || message == RightMouseDoubleClick;
    // Alt, or the modifier the EQ views' OPTION gestures take instead (Control is held already).
    if (doubleClick && (modifiers & kControlModifier) && (modifiers & kShiftModifier) && point.x <= 19 &&
        point.y <= 19 &&
        Glass::HoldsEQOption(Glass::CurrentKeyModifiers() | Glass::KeyModifierBit(Glass::KeyModifier::CONTROL),
                             Glass::ReadEQOptionModifier())) {
        // The message is taken even when there is no main window to prompt.
        if (m_mainWindow)
            m_mainWindow->promptConsoleCommand();
        return true;
    }
    const std::vector<ElementParameter> pairs = GetControllersAtPoint(point);
    // The plug-in's answer is passed on as it is; without pairs or without a plug-in the message
    // stays unclaimed.
    if (!pairs.empty() && m_plugin)
        return m_plugin->offerMouseEventToHost(static_cast<std::uint32_t>(message), modifiers, pairs);
    return false;
}

} // namespace UI
