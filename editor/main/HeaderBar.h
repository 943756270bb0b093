#pragma once

#include "XqBase/common/String.h"
#include "controller/Trackable.h"
#include "editor/main/ProductUpdate.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Context {
class PlumblineContextBase;
}
namespace Controller {
class BoolParam;
class BoolParamMemory;
} // namespace Controller
namespace Glass {
class LayoutContainer;
class Pane;
class View;
} // namespace Glass
namespace Veltrane {
class Meter;
}
namespace XqCore::Private {
class ConfigFileImpl;
}

namespace UI {

class Canvas;
class Frame;
namespace Dialog {
class OptionsDialog;
}
namespace Native {
class HostWindow;
}

// The editor's header bar, loaded from "Layout_SharedMainWindowHeader": the Fine, Delta and Broad
// radios on "Plumb Line Mode", the capture button following the live capture, the target button,
// the options toggle over the options dialog, Help, Reset and the company logo. Its connections
// end with it. UI thread only.
class HeaderBar {
public:
    struct Inputs {
        // The key-value root: the capture, dsp and "Plumb Line UI" paths are looked up there.
        Canvas* canvas = nullptr;
        Frame* frame = nullptr;
        Context::PlumblineContextBase* context = nullptr;
        XqCore::Private::ConfigFileImpl* settings = nullptr;
        XqCore::Private::String versionText;
        // "Show Target Menu", which Awaiting Save turns on.
        Controller::BoolParam* showTargetMenu = nullptr;
        // The target button, inserted before the capture button.
        std::function<std::shared_ptr<Glass::Pane>()> makeTargetButton;
        // The spectrum pane's band meter at the moment of the click; may be null.
        std::function<Veltrane::Meter*()> bandMeter;
        // Opens the help page (Util::OpenURLOrFile unless a test records it).
        AddressOpener openAddress;
        // Says in the window that the help page could not be opened: a short title, then what
        // happened, line by line.
        std::function<void(const XqCore::Private::String& title, const std::vector<XqCore::Private::String>& detail)>
            showFailure;
    };

    static constexpr const char* kHelpAddressKey = "HelpPageURL";
    static constexpr const char* kDefaultHelpAddress = "https://www.korvane.com/veltrane/help";

    explicit HeaderBar(Inputs inputs);
    ~HeaderBar();
    HeaderBar(const HeaderBar&) = delete;
    HeaderBar& operator=(const HeaderBar&) = delete;

    // Creates the header, appends it to `container` and binds its controls when the layout has
    // loaded.
    const std::shared_ptr<Glass::LayoutContainer>& Build(Glass::View& container);

    const std::shared_ptr<Glass::LayoutContainer>& GetHeader() const { return m_header; }
    const std::shared_ptr<Glass::Pane>& GetCompanyLogoContainer() const { return m_companyLogoContainer; }
    Dialog::OptionsDialog* GetOptionsDialog() const { return m_optionsDialog.get(); }
    Native::HostWindow* GetOptionsHostWindow() const { return m_optionsHost.get(); }
    Controller::BoolParamMemory* GetOptionsShown() const { return m_optionsShown.get(); }

    // The help page's address from the settings; opened only when it is an http or https address.
    XqCore::Private::String GetHelpAddress() const;
    // False, and the failure said, when no opener could start; an opener that ends without
    // opening the page (no browser) is said when it has ended.
    bool OpenHelp() const;

private:
    void bindControls(Glass::View& header);
    void makeOptionsDialog();
    void bindOptionsToggle(Glass::View& header);
    void helpFailed(const XqCore::Private::String& address) const;

    Inputs m_inputs;
    std::shared_ptr<Glass::LayoutContainer> m_header;
    std::shared_ptr<Glass::Pane> m_companyLogoContainer;
    // The dialog goes before the window that hosts it.
    std::unique_ptr<Native::HostWindow> m_optionsHost;
    std::unique_ptr<Dialog::OptionsDialog> m_optionsDialog;
    std::unique_ptr<Controller::BoolParamMemory> m_optionsShown;
    // Held by the header alone: an opener's end, told on another thread, reaches the header on
    // the UI thread only while it lives.
    std::shared_ptr<const HeaderBar*> m_self = std::make_shared<const HeaderBar*>(this);
    std::thread::id m_uiThread = std::this_thread::get_id();
    // Last, so the connections end before what they reach.
    Trackable m_tracker;
};

} // namespace UI
