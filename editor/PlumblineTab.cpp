/*
 * Builds one page of the options dialog from layouts and opens a web page from one of its buttons.
 * The constructor creates the children, then loads the layouts that configure them. OnLayoutLoaded
 * hooks the button up, and its click ends in OpenAnalyticsInfo, which turns down an address that
 * is not a web one before handing it on.
 */
#include "editor/PlumblineTab.h"

#include "XqBase/Util/Shell.h"
#include "XqBase/common/UrlText.h"
#include "canvas/controls/LabeledMouseOverPixmapButton.h"
#include "canvas/widgets/Button.h"
#include "canvas/widgets/ImageSliderGroup.h"

namespace UI {

namespace {

using XqCore::Private::String;

bool IsWebAddress(const String& address)
{
    std::string scheme = Util::GetURLScheme(address).StdString();
    // A scheme's case does not matter, so "HTTPS" has to pass as well; the loop lowers ASCII
    // capitals.
    for (char& c : scheme)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return (scheme == "http" || scheme == "https") && Util::GetURLSchemePrefixLength(address) == scheme.size() + 3;
}

} // namespace

PlumblineTab::PlumblineTab(Frame* frame, Window* parent, const String& name, bool hasAltSolo)
    : Base(frame, parent, name)
{
    // The layout configures it as a child that exists already.
    new LabeledMouseOverPixmapButton(frame, this, String("Enable Analytics CheckBox"));
    SetLayoutKey(String("Layout_PlumblineTab"));
    (void)LoadOwnLayout();
    if (hasAltSolo) {
        auto* slider = new ImageSliderGroup(frame, this, String("Alt Solo Slider"));
        slider->SetLayoutKey(String("Layout_AltSoloSlider"));
        (void)slider->LoadOwnLayout();
    }
}

PlumblineTab::~PlumblineTab() = default;

void PlumblineTab::OnLayoutLoaded()
{
    if (auto* info = dynamic_cast<Button*>(FindChild(String("Analytics Info"))))
        info->Clicked.Connect(m_tracker, [this] { (void)OpenAnalyticsInfo(); });
}

void PlumblineTab::AppendFocusOrder(std::vector<Window*>& windows)
{
    // The keyboard order of the page. A child that is not there, such as the slider without alt
    // solo, is skipped.
    for (const char* name : {"Enable Tooltips Button", "Enable Analytics CheckBox", "Analytics Info",
                             "Frequency Scale CB", "Average Time CB", "Alt Solo Slider"})
        AppendChildIfPresent(String(name), windows);
}

void PlumblineTab::SetAnalyticsInfo(String address, Opener opener)
{
    m_analyticsAddress = std::move(address);
    m_opener = std::move(opener);
}

bool PlumblineTab::OpenAnalyticsInfo()
{
    if (!IsWebAddress(m_analyticsAddress))
        return false;
    return m_opener ? m_opener(m_analyticsAddress) : Util::OpenURLOrFile(m_analyticsAddress);
}

} // namespace UI
