/*
 * Asks once in the background whether an update exists and, if so, puts an update button in place
 * of the header's logo. StartPolling creates a timer and calls Start, which hands a fresh set of
 * shared records to check on another thread. Poll runs on the timer until the finished flag is
 * set, then reads the answer and drops both records and timer. The button leads to
 * RunProductUpdate, which obtains its own service from the same opener.
 */
#include "editor/main/ProductUpdate.h"

#include "XqBase/Util/Shell.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/SimpleTimer.h"
#include "editor/main/detail/HeaderViews.h"
#include "glass/controls/Button.h"
#include "glass/controls/ImageView.h"
#include "glass/core/Flex.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/Pane.h"

#include <cstdio>
#include <exception>

namespace UI {

namespace {

using XqCore::Private::String;

// Null or all zero for a text that is not one.
Util::Uuid productOf(const std::string& identifier)
{
    return Util::ParseUuid(identifier);
}

// Runs on the started thread and touches no editor object, only its copies and the shared records.
// A missing service, a nil product and an exception all leave the result at false, which means no
// button.
void check(const ProductUpdateServiceOpener& openService, const std::string& identifier,
           const ProductUpdateCheckRecords& records)
{
    try {
        if (std::unique_ptr<ProductUpdateService> service = openService ? openService() : nullptr) {
            const Util::Uuid product = productOf(identifier);
            if (!product.is_nil() && service->IsUpdateAvailable(product))
                *records.result = {true, identifier};
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Update check: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Update check: failed\n");
    }
    // Must come after the write to the result: the release store pairs with Poll's acquire load,
    // so a reader that sees true also sees the finished result.
    records.finished->store(true, std::memory_order_release);
}

} // namespace

DownloadPageUpdateService::DownloadPageUpdateService(std::string downloadPage, AddressOpener open)
    : m_downloadPage(std::move(downloadPage)), m_open(std::move(open))
{
}

void DownloadPageUpdateService::OpenUpdateView()
{
    // The page can come from the settings, so a text that is not a web address is reported and
    // does not reach the opener.
    if (!Util::IsWebAddress(String(m_downloadPage))) {
        std::fprintf(stderr, "Product update: the download page \"%s\" is not a web address\n", m_downloadPage.c_str());
        return;
    }
    if (m_open)
        (void)m_open(String(m_downloadPage));
}

ProductUpdateSettings ProductUpdateSettings::Read(const XqCore::Private::ConfigFileImpl* settings)
{
    ProductUpdateSettings read;
    // Without settings the members keep their initial values; with them, each key has its own
    // default to fall back on.
    if (settings) {
        read.productIdentifier =
            settings->GetString(String(kProductIdentifierKey), String(kDefaultProductIdentifier)).StdString();
        read.downloadPage = settings->GetString(String(kDownloadPageKey), String(kDefaultDownloadPage)).StdString();
    }
    return read;
}

ProductUpdateServiceOpener ProductUpdateSettings::MakeOpener(AddressOpener open) const
{
    // Holds copies, so it may outlive the settings object. open is copied and not moved into the
    // service, because the opener is called again: once for the check and once for each press of
    // the button.
    return [page = downloadPage, open = std::move(open)]() -> std::unique_ptr<ProductUpdateService> {
        return std::make_unique<DownloadPageUpdateService>(page, open);
    };
}

ProductUpdateCheck::ProductUpdateCheck(Inputs inputs) : m_inputs(std::move(inputs)) {}

ProductUpdateCheck::~ProductUpdateCheck() = default;

void ProductUpdateCheck::StartPolling()
{
    // The old timer goes first, so that two never poll side by side.
    m_timer.reset();
    m_timer = std::make_unique<SimpleTimer>([this] { Poll(); }, kPollPeriodMs, m_inputs.token, 0);
    Start();
}

void ProductUpdateCheck::Start()
{
    // New records for each start: a thread left from an earlier one writes to its own set, which
    // Poll no longer reads.
    ProductUpdateCheckRecords records{std::make_shared<std::atomic<bool>>(false),
                                      std::make_shared<std::pair<bool, std::string>>(false, std::string())};
    m_records = records;
    // The thread holds the records itself: the editor may go first.
    const bool started = m_inputs.threads && m_inputs.threads->Start([open = m_inputs.openService,
                                                                      identifier = m_inputs.productIdentifier, records] {
        check(open, identifier, records);
    });
    if (!started)
        records.finished->store(true, std::memory_order_release);
}

void ProductUpdateCheck::Poll()
{
    // The pointer is null before Start and after the answer has been taken, and neither case has
    // anything to read.
    if (!m_records.finished || !m_records.finished->load(std::memory_order_acquire))
        return;
    if (m_records.result && m_records.result->first)
        showUpdateButton(m_records.result->second);
    m_records = {};
    // Deleting the timer inside its own callback is allowed: it stops and ticks no more.
    m_timer.reset();
}

void ProductUpdateCheck::showUpdateButton(const std::string& productIdentifier)
{
    const std::shared_ptr<Glass::View> container = m_inputs.headerAndBody.lock();
    if (!container)
        return;
    auto* logoContainer = Glass::FindDescendantWithIdentifier<Glass::Pane>(container, "Company Logo Container");
    auto* logo = Glass::FindDescendantWithIdentifier<Glass::ImageView>(container, "Company Logo View");
    auto* targetButton = Glass::FindDescendantWithIdentifier<Glass::Pane>(container, "targetMenuPane");
    // Only the logo's container is required; the logo and the target pane are adjusted if they
    // exist.
    if (!logoContainer)
        return;
    logoContainer->AddChild(CreateUpdateButton(productIdentifier, m_inputs.openService));
    // The button is positioned absolutely at 100 percent of its container and so gives it no size
    // of its own; the container needs a fixed width.
    logoContainer->GetFlex().SetWidth(65.0f);
    if (targetButton)
        targetButton->GetFlex().SetMinWidth(200.0f);
    if (logo)
        logo->SetVisible(false);
}

std::shared_ptr<Glass::View> CreateUpdateButton(const std::string& productIdentifier, ProductUpdateServiceOpener openService)
{
    auto container = Glass::View::Make<Glass::LayoutContainer>(std::string_view("ProductUpdateButton"),
                                                               Detail::kDefaultFrame);
    // The inner button exists only after the layout has loaded, so its action is set here.
    // Identifier and opener are captured by value, since the action can run long after this
    // function returns.
    container->SetInitializer([productIdentifier, openService = std::move(openService)](Glass::View& loaded) {
        const std::shared_ptr<Glass::View> view = loaded.shared_from_this();
        if (auto* button = Glass::FindDescendantWithIdentifier<Glass::Button>(view, "UpdateButton"))
            Detail::SetPushAction(*button, [productIdentifier, openService] {
                RunProductUpdate(productIdentifier, openService);
            });
    });
    Glass::Flex& flex = container->GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    flex.SetWidthPercent(100.0f);
    flex.SetHeightPercent(100.0f);
    return container;
}

void RunProductUpdate(const std::string& productIdentifier, const ProductUpdateServiceOpener& openService)
{
    // Each press makes a service that lives only for this call.
    std::unique_ptr<ProductUpdateService> service = openService ? openService() : nullptr;
    if (!service)
        return;
    const Util::Uuid product = productOf(productIdentifier);
    // check reports an update only for a product that is not nil, so a button shown by Poll takes
    // this branch. An identifier that does not parse opens the general update view instead.
    if (!product.is_nil())
        service->UpdateProduct(product);
    else
        service->OpenUpdateView();
}

} // namespace UI
