#pragma once

#include "editor/OptionTab.h"

#include <functional>

namespace UI {

// The options dialog's "Plumb Line" page, built from its layout: tool tips on or off, the
// usage-analytics opt-in, the spectrum's frequency scale and averaging time, and the alt-solo
// filter's Q when the instance has that module, each bound by key path. "Analytics Info" opens
// the analytics information page (an http or https address) and changes no setting.
// UI thread only.
class PlumblineTab : public Dialog::OptionTab::Base {
public:
    using Opener = std::function<bool(const String&)>;

    PlumblineTab(Frame* frame, Window* parent, const String& name, bool hasAltSolo);
    ~PlumblineTab() override;

    void OnLayoutLoaded() override;
    void AppendFocusOrder(std::vector<Window*>& windows) override;

    // The setting of the product's store that holds the page "Analytics Info" opens; unset, nothing opens.
    static constexpr const char* kAnalyticsInfoValue = "AnalyticsInfoAddress";

    // The page "Analytics Info" opens, and what opens it (the system's opener unless given).
    void SetAnalyticsInfo(String address, Opener opener = {});
    void SetAnalyticsAddress(String address) { m_analyticsAddress = std::move(address); }
    // False, opening nothing, for an address that is not http or https.
    bool OpenAnalyticsInfo();

private:
    // Ends the tab's own connections with the tab.
    Trackable m_tracker;
    String m_analyticsAddress;
    Opener m_opener;
};

} // namespace UI
