/*
 * Builds the editor's header layout and wires its buttons to the live capture, the mode parameter,
 * the options dialog and the help page. Build only registers an initializer; the wiring happens in
 * bindControls once the layout has loaded, so the logo container, the options dialog and the
 * toggle's state are null until then. Controls and parameters are looked up by identifier or key
 * path, and a missing one leaves its part unbound. Signal connections hang on the tracker member,
 * whereas a help opener reports back through weak handles and a task posted to the UI thread,
 * because it can end after the header has gone.
 */
#include "editor/main/HeaderBar.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "XqBase/Util/Shell.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "editor/OptionsDialog.h"
#include "editor/main/HeaderCaptureButton.h"
#include "editor/main/detail/HeaderViews.h"
#include "editor/screens/VeltraneMeter.h"
#include "glass/controls/Button.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/Pane.h"

#include <fmt/format.h>

#include <cstdio>
#include <utility>

namespace UI {

namespace {

using XqCore::Private::String;
using Detail::kDefaultFrame;
using Detail::SetPushAction;

// "state" becomes "capture.state"; the state reporter and the three capture actions are all found
// this way.
String capturePath(const char* name)
{
    return String(fmt::format("capture.{}", name));
}

// A null canvas gives a null result, so callers have one test to make for "no canvas" and "no such
// entry".
template <class T> T* lookUp(Canvas* canvas, const String& path)
{
    return canvas ? Controller::GetParam<T>(*canvas, path) : nullptr;
}

} // namespace

HeaderBar::HeaderBar(Inputs inputs) : m_inputs(std::move(inputs))
{
    if (m_inputs.openAddress)
        return;
    // The token of the canvas the header is drawn in: what a posted task runs under.
    std::shared_ptr<CanvasUICodeToken> token = m_inputs.canvas ? m_inputs.canvas->GetUICodeToken() : nullptr;
    // The closure holds no `this` and only weak handles, so a pending open prolongs neither the
    // header nor the canvas token. Both m_self and m_uiThread have in-class initializers and are
    // set before this body runs; the thread recorded is the constructing one, so the header bar
    // must be constructed on the UI thread.
    m_inputs.openAddress = [self = std::weak_ptr<const HeaderBar*>(m_self), ui = m_uiThread,
                            token = std::weak_ptr<CanvasUICodeToken>(token)](const String& address) {
        // The returned value says whether an opener started, `opened` how it ended. The address is
        // copied into the callback because the referenced argument may be gone by then.
        return Util::OpenURLOrFile(address, [self, ui, token, address](bool opened) {
            // Success posts nothing. Without a tick source there is no way over to the UI thread,
            // and the late failure goes unreported.
            TimerTickSource* source = opened ? nullptr : GetTimerTickSource();
            if (source)
                (void)source->Post(ui, [self, token, address] {
                    // The canvas token is entered before the header is touched, and `entered`
                    // stays in scope to the end of the task so that helpFailed runs under it. When
                    // entry fails the report is dropped.
                    const std::optional<CanvasUICodeTokenSentry> entered = CanvasUICodeTokenSentry::TryEnter(token.lock());
                    if (!entered)
                        return;
                    // Locking keeps the pointer cell alive, not the header bar itself. This holds
                    // only because the header bar is destroyed on the same thread that runs this
                    // task.
                    if (const std::shared_ptr<const HeaderBar*> header = self.lock())
                        (*header)->helpFailed(address);
                });
        });
    };
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
HeaderBar::~HeaderBar() = default;

const std::shared_ptr<Glass::LayoutContainer>& HeaderBar::Build(Glass::View& container)
{
    m_header = Glass::View::Make<Glass::LayoutContainer>(std::string_view("Layout_SharedMainWindowHeader"), kDefaultFrame);
    // Dropped by the view once it ran; the header bar outlives the view it binds.
    m_header->SetInitializer([this](Glass::View& loaded) { bindControls(loaded); });
    // Added after the initializer is set, so the binding is in place whenever the layout loads.
    container.AddChild(m_header);
    return m_header;
}

String HeaderBar::GetHelpAddress() const
{
    if (!m_inputs.settings)
        return String(kDefaultHelpAddress);
    return m_inputs.settings->GetString(String(kHelpAddressKey), String(kDefaultHelpAddress));
}

// The address comes from a settings value, so it is checked before it reaches an opener. A
// rejected one is only logged; showFailure is kept for openers that fail. True means an opener has
// started, not that the page is open.
bool HeaderBar::OpenHelp() const
{
    const String address = GetHelpAddress();
    if (!Util::IsWebAddress(address)) {
        std::fprintf(stderr, "Help: \"%s\" is not a web address\n", address.StdString().c_str());
        return false;
    }
    if (m_inputs.openAddress(address))
        return true;
    helpFailed(address);
    return false;
}

// Reached directly from OpenHelp when nothing could start, and from the posted task when a started
// opener ends without success. The log line is written even when no showFailure was supplied.
void HeaderBar::helpFailed(const String& address) const
{
    std::fprintf(stderr, "Help: no web browser could open \"%s\"\n", address.StdString().c_str());
    if (m_inputs.showFailure)
        m_inputs.showFailure(String("Help could not be opened"),
                             {String("No web browser could open"), address, String("Open it in a browser of your choice.")});
}

void HeaderBar::bindControls(Glass::View& loaded)
{
    const std::shared_ptr<Glass::View> header = loaded.shared_from_this();
    auto* broad = Glass::FindDescendantWithIdentifier<Glass::Button>(header, "Broad Button");
    auto* fine = Glass::FindDescendantWithIdentifier<Glass::Button>(header, "Fine Button");
    auto* delta = Glass::FindDescendantWithIdentifier<Glass::Button>(header, "Delta View Button");
    auto* help = Glass::FindDescendantWithIdentifier<Glass::Button>(header, "Help Button");
    auto* reset = Glass::FindDescendantWithIdentifier<Glass::Button>(header, "Reset Button");
    auto* capture = Glass::FindDescendantWithIdentifier<Glass::Button>(header, "Capture Button");
    auto* controls = Glass::FindDescendantWithIdentifier<Glass::LayoutContainer>(header, "Header Controls");
    // shared_from_this may give a pointer to a base type; the lookup has already established that
    // this is a Pane, so a static cast is enough.
    if (auto* logo = Glass::FindDescendantWithIdentifier<Glass::Pane>(header, "Company Logo Container"))
        m_companyLogoContainer = std::static_pointer_cast<Glass::Pane>(logo->shared_from_this());

    // The capture button follows the capture's state from now on, and shows the current one at once.
    Canvas* canvas = m_inputs.canvas;
    auto* state = lookUp<Controller::ValueReporter<Plumbline::CaptureState::Value>>(canvas, capturePath("state"));
    // Null actions do not prevent the binding: the click handler tests them. Without a state
    // reporter the button stays as the layout made it.
    if (capture && state)
        BindCaptureButton(m_tracker,
                          CaptureButtonBinding{m_inputs.showTargetMenu, capture,
                                               {lookUp<std::function<void()>>(canvas, capturePath("capture")),
                                                lookUp<std::function<void()>>(canvas, capturePath("stop")),
                                                lookUp<std::function<void()>>(canvas, capturePath("cancel"))}},
                          *state);

    // Exactly one of the three is lit: each selects its mode and has no "off" value.
    Context::PlumblineUIState* ui = m_inputs.context ? m_inputs.context->GetUIStateHolder() : nullptr;
    const Controller::KVCAny modeValue = ui ? ui->LookupKeyPath("Plumb Line Mode") : Controller::KVCAny();
    if (auto* mode = Controller::GetAs<Controller::EnumParam>(&modeValue)) {
        // The number is the mode each button selects, so clicking Delta sets 2. The order of the
        // array carries no meaning.
        const std::pair<Glass::Button*, unsigned> radios[] = {{broad, 1u}, {fine, 0u}, {delta, 2u}};
        for (const auto& [button, value] : radios)
            if (button)
                Glass::SetProperty<Glass::ButtonProperties::Interaction>(*button,
                                                                        Glass::ButtonInteraction::MakeRadio(*mode, value));
    }

    if (controls && capture && m_inputs.makeTargetButton) {
        const std::vector<std::shared_ptr<Glass::View>> children = controls->GetChildren();
        // Finds the capture button's position among the direct children. For {A, capture, B} the
        // index is 1, so the target button takes place 1 and capture moves to 2. If capture is not
        // a direct child, the index ends at the child count, which is the end of the row.
        int index = 0;
        while (index < static_cast<int>(children.size()) && children[static_cast<std::size_t>(index)].get() != capture)
            ++index;
        if (std::shared_ptr<Glass::Pane> target = m_inputs.makeTargetButton())
            controls->AddChild(std::move(target), index);
    }

    if (help)
        SetPushAction(*help, [this] { (void)OpenHelp(); });
    // The function is copied into the action and asked at each click, so a meter created or
    // replaced after binding is still found.
    if (reset)
        SetPushAction(*reset, [bandMeter = m_inputs.bandMeter] {
            if (Veltrane::Meter* meter = bandMeter ? bandMeter() : nullptr)
                meter->ResetAnalysis();
        });

    // The dialog must come first: the toggle captures its raw pointer and connects to its signals
    // only if it exists by then.
    makeOptionsDialog();
    bindOptionsToggle(*header);
}

void HeaderBar::makeOptionsDialog()
{
    // The old dialog refers to the old host window, so it goes first. After an early return both
    // are null, and the toggle works without a dialog.
    m_optionsDialog.reset();
    m_optionsHost.reset();
    Frame* frame = m_inputs.frame;
    Canvas* canvas = m_inputs.canvas;
    if (!frame || !canvas)
        return;
    m_optionsHost = Native::PlatformSupport::CreateHostWindow(canvas, String("Options"), nullptr, m_inputs.settings);
    if (!m_optionsHost)
        return;
    // Only the presence of "dsp.Alt Solo.Alt Solo Q" matters here; the found pointer is turned
    // into a bool.
    const bool hasAltSolo = lookUp<Controller::FloatParam>(canvas, String(fmt::format("dsp.{}.{}", "Alt Solo", "Alt Solo Q")));
    m_optionsDialog = std::make_unique<Dialog::OptionsDialog>(m_optionsHost->GetFrame(), nullptr, String("Options"),
                                                              m_optionsHost.get(), frame, m_inputs.versionText,
                                                              m_inputs.settings, hasAltSolo);
}

// Ties the toggle and the dialog together in both directions: a changed value launches or
// dismisses the dialog, and the dialog's visibility is written back to the value. The IsOpen test
// keeps a false that arrives after the dialog has closed from dismissing it again.
void HeaderBar::bindOptionsToggle(Glass::View& header)
{
    m_optionsShown = std::make_unique<Controller::BoolParamMemory>(false);
    Controller::BoolParamMemory* shown = m_optionsShown.get();
    Dialog::OptionsDialog* dialog = m_optionsDialog.get();
    shown->GetValueChangedSignal().Connect(m_tracker, [dialog](const bool& open) {
        if (!dialog)
            return;
        if (open) {
            dialog->Launch();
        } else if (dialog->IsOpen()) {
            // Reports the closing through the dialog's visibility signal.
            dialog->Dismiss();
        }
    });
    if (dialog) {
        dialog->VisibilityChangedSignal().Connect(m_tracker, [shown](bool open) { shown->SetValue(open); });
        // Covers the host window going away by itself, which would otherwise leave the options
        // button lit.
        if (m_optionsHost)
            m_optionsHost->DestroyedSignal.Connect(m_tracker, [shown](Native::HostWindow*) { shown->SetValue(false); });
    }
    if (auto* options = Glass::FindDescendantWithIdentifier<Glass::Button>(header.shared_from_this(), "Options Button"))
        Glass::SetProperty<Glass::ButtonProperties::Interaction>(*options,
                                                                Glass::ButtonInteraction(Glass::ButtonInteraction::Toggle{shown}));
}

} // namespace UI
