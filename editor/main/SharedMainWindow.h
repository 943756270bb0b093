#pragma once

#include "XqBase/common/String.h"
#include "controller/Trackable.h"
#include "editor/main/MetersTray.h"
#include "editor/main/WindowResizeState.h"
#include "editor/screens/PlumblineSpectrumView.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HostingView.h"

#include <functional>
#include <optional>
#include <memory>

namespace Context {
class PlumblineContextBase;
}
namespace Controller {
class BoolParam;
class ReferenceController;
} // namespace Controller
namespace XqCore::Private {
class ConfigFileImpl;
}
namespace Glass {
class Label;
class Pane;
class Window;
} // namespace Glass
namespace UI {

class AudioCanvas;
class Canvas;
class ChatTray;
class Frame;
class HeaderBar;
class MarigalToolTip;
class ProductUpdateCheck;
class TargetMenuTray;

// The root of the editor's content: a row of the target menu tray (when shown), the "Header and
// Body Container" (header, spectrum pane, footer, the extra meters tray when shown) and the
// assistant's chat tray (when shown). It owns the trays, keeps their three visibility switches,
// asks the editor window for a new size through the resize callbacks whenever a tray opens or
// closes, installs the product tool tip, shows the reference controller's errors over the
// spectrum, asks once whether usage data may be shared and checks for a product update. Made with Glass::View::Make; `Initialize` once, then `initMetersTray` and
// `initErrorView` once the editor has opened. UI thread only.
class SharedMainWindow : public Glass::LayoutContainer, public Trackable {
public:
    using String = XqCore::Private::String;
    using ResizeCallback = std::function<void(const WindowResizeState&)>;
    using SpectrumView = Vuzizi::View<PlumblineSpectrumView>;

    static constexpr const char* kProgressMessage = "Creating custom target curve...";

    // The frame is rounded outward to whole units first.
    SharedMainWindow(MVTag tag, const Rect& frame);
    ~SharedMainWindow() override;

    // The three visibility switches and the feature flag are the context's and must exist; the
    // analytics switch may be null.
    void Initialize(Canvas* canvas, Frame* frame, Context::PlumblineContextBase* context, AudioCanvas* audioCanvas,
                    XqCore::Private::ConfigFileImpl* settings, const String& versionText,
                    std::shared_ptr<Glass::View> footerView, std::shared_ptr<Glass::Window> window,
                    Controller::BoolParam* analyticsEnabled);
    void initMetersTray();
    void initErrorView();

    // The editor window stores the same callback in all three.
    ResizeCallback assistantResizeCallback;
    ResizeCallback metersTrayResizeCallback;
    ResizeCallback targetMenuResizeCallback;

    // The state a tray handler sends: the window's size plus `widthChange` and `heightChange`,
    // and the extents of the trays shown now.
    WindowResizeState MakeResizeState(int widthChange, int heightChange) const;

    const std::shared_ptr<SpectrumView>& GetSpectrumView() const { return spectrumView; }
    const std::shared_ptr<Glass::View>& GetCaptureStatusView() const { return captureStatusView; }
    const std::shared_ptr<Glass::Pane>& GetHeaderAndBodyContainer() const { return headerAndBodyContainer; }
    // Null until the tray is first shown.
    const std::shared_ptr<Glass::Pane>& GetTargetMenuTray() const;
    HeaderBar* GetHeader() const { return header.get(); }
    ChatTray* GetChatTray() const { return chatTray.get(); }
    ProductUpdateCheck* GetUpdateCheck() const { return updateCheck.get(); }
    MetersTray* GetMetersTray() const { return metersTray.get(); }
    const std::shared_ptr<Glass::View>& GetFooterView() const { return footerView; }
    const std::shared_ptr<Vuzizi::View<OverlayWindow>>& GetErrorOverlay() const { return errorOverlay; }
    const std::shared_ptr<Glass::Label>& GetErrorTitleLabel() const { return errorTitleLabel; }
    // The error view's lines below its title, top to bottom.
    const std::vector<std::shared_ptr<Glass::Label>>& GetErrorDetailLabels() const { return errorDetailLabels; }
    MarigalToolTip* GetToolTip() const { return toolTip.get(); }
    Controller::BoolParam* GetShowTargetMenu() const { return showTargetMenu; }
    Controller::BoolParam* GetShowAssistant() const { return showAssistant; }
    Controller::BoolParam* GetShowExtraMetersTray() const { return showExtraMetersTray; }

private:
    // The header bar, the trays, the opt-in and the update check are their own components; each
    // step here only hands them what they need from the window.
    void makeTargetMenu();
    void initHeader(XqCore::Private::ConfigFileImpl* settings, const String& versionText);
    void initSpectrumPane(AudioCanvas* audioCanvas);
    void initChatTray();
    void setupToolTips();
    void initTargetMenu();
    void connectTargetMeters();
    void initAnalyticsOptIn(XqCore::Private::ConfigFileImpl* settings, Controller::BoolParam* analyticsEnabled);
    void startUpdateCheck();

    void bindErrorViewControls(Glass::View& errorView);
    void updateErrorView();
    // The error view over the spectrum with `title`; `detail`, one text per line, in place of the
    // layout's lines on the files the references accept, which the reference controller's
    // messages keep (OK then dismisses the message there too).
    void showError(const String& title, const std::optional<std::vector<String>>& detail);
    TrayVisibility trays() const;
    Size currentSize() const;
    Controller::ReferenceController* referenceController() const;

    Canvas* canvas = nullptr;
    const XqCore::Private::ConfigFileImpl* settingsStore = nullptr;
    Frame* frame = nullptr;
    Context::PlumblineContextBase* context = nullptr;
    // The Glass window holds this view through its root: a strong reference would keep both.
    std::weak_ptr<Glass::Window> glassWindow;
    std::shared_ptr<SpectrumView> spectrumView;
    std::shared_ptr<Glass::View> captureStatusView;
    std::unique_ptr<MetersTray> metersTray;
    std::shared_ptr<Glass::View> footerView;
    std::shared_ptr<Glass::Pane> headerAndBodyContainer;
    std::unique_ptr<MarigalToolTip> toolTip;
    std::shared_ptr<Glass::View> chatTrayContainer;
    std::shared_ptr<Vuzizi::View<OverlayWindow>> errorOverlay;
    std::shared_ptr<Glass::Label> errorTitleLabel;
    bool errorFromReferences = false;
    std::vector<std::string> referenceErrorDetail;
    std::vector<std::shared_ptr<Glass::Label>> errorDetailLabels;
    std::optional<Trackable> currentTargetReaction;
    // Their connections end with them, before the views they reach.
    std::unique_ptr<TargetMenuTray> targetMenu;
    std::unique_ptr<HeaderBar> header;
    std::unique_ptr<ChatTray> chatTray;
    std::unique_ptr<ProductUpdateCheck> updateCheck;
    Controller::BoolParam* showTargetMenu = nullptr;
    Controller::BoolParam* showAssistant = nullptr;
    Controller::BoolParam* showExtraMetersTray = nullptr;
};

} // namespace UI
