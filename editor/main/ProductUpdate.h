#pragma once

#include "XqBase/Util/Uuid.h"
#include "XqBase/common/String.h"
#include "editor/main/UpdateCheckThreads.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace XqCore::Private {
class ConfigFileImpl;
}
namespace Glass {
class View;
}


// The header's product update: a check once per editor opening on a thread of its own, a poll on
// the UI thread that puts an "Update" button in place of the company logo when the service has an
// update, and the button's click that asks the service to update the product.
namespace UI {

class CanvasUICodeToken;
class SimpleTimer;

// The update service's operations. Opened where it is used and closed (destroyed) right after.
class ProductUpdateService {
public:
    virtual ~ProductUpdateService() = default;
    // The check thread. May take long.
    virtual bool IsUpdateAvailable(const Util::Uuid& product) = 0;
    // UI thread.
    virtual void UpdateProduct(const Util::Uuid& product) = 0;
    virtual void OpenUpdateView() = 0;
};

// Opens the service; null when it is unavailable. Called on the check thread and the UI thread.
using ProductUpdateServiceOpener = std::function<std::unique_ptr<ProductUpdateService>()>;
// Opens an address; true when the opener was started.
using AddressOpener = std::function<bool(const XqCore::Private::String&)>;

// The service on Linux: no update is ever offered, nothing is downloaded or run; updating and the
// update view open the download page (a web address only, else nothing).
class DownloadPageUpdateService : public ProductUpdateService {
public:
    DownloadPageUpdateService(std::string downloadPage, AddressOpener open);
    bool IsUpdateAvailable(const Util::Uuid&) override { return false; }
    void UpdateProduct(const Util::Uuid&) override { OpenUpdateView(); }
    void OpenUpdateView() override;

private:
    std::string m_downloadPage;
    AddressOpener m_open;
};

// The settings of the update check, with the product's defaults.
struct ProductUpdateSettings {
    static constexpr const char* kProductIdentifierKey = "UpdateProductIdentifier";
    static constexpr const char* kDownloadPageKey = "DownloadPageURL";
    static constexpr const char* kDefaultProductIdentifier = "5B0E9C74-1D3A-4F6B-9A2E-7C81D4F03B65";
    static constexpr const char* kDefaultDownloadPage = "https://www.korvane.com/veltrane/download";

    std::string productIdentifier = kDefaultProductIdentifier;
    std::string downloadPage = kDefaultDownloadPage;

    static ProductUpdateSettings Read(const XqCore::Private::ConfigFileImpl* settings);
    // The service opener of the product over these settings, opening with `open`.
    ProductUpdateServiceOpener MakeOpener(AddressOpener open) const;
};

// The check's two records, shared by the UI thread and the check thread: the result is written
// before the flag is set, and read only after the flag was seen set.
struct ProductUpdateCheckRecords {
    std::shared_ptr<std::atomic<bool>> finished;
    std::shared_ptr<std::pair<bool, std::string>> result;
};

// One editor's check and its poll. UI thread, except the check itself.
class ProductUpdateCheck {
public:
    struct Inputs {
        ProductUpdateServiceOpener openService;
        std::string productIdentifier;
        // Where the company logo and the target button are found.
        std::weak_ptr<Glass::View> headerAndBody;
        // The poll timer's code token.
        std::shared_ptr<CanvasUICodeToken> token;
        UpdateCheckThreads* threads = &UpdateCheckThreads::Instance();
    };

    static constexpr unsigned kPollPeriodMs = 1000;

    explicit ProductUpdateCheck(Inputs inputs);
    ~ProductUpdateCheck();

    // The 1000 ms poll timer (a previous one is deleted), then the check.
    void StartPolling();
    // Starts the background check with fresh records. A thread that cannot start counts as a
    // finished check without an update.
    void Start();
    // The timer's callback: nothing until the check has finished; then the button when there is an
    // update, and the records and the timer go.
    void Poll();

    bool IsPolling() const { return m_timer != nullptr; }
    const ProductUpdateCheckRecords& GetRecords() const { return m_records; }

private:
    void showUpdateButton(const std::string& productIdentifier);

    Inputs m_inputs;
    ProductUpdateCheckRecords m_records;
    std::unique_ptr<SimpleTimer> m_timer;
};

// The "Update" button over the logo container, which it covers; its click runs RunProductUpdate.
std::shared_ptr<Glass::View> CreateUpdateButton(const std::string& productIdentifier, ProductUpdateServiceOpener openService);
// Asks the service to update the product, or to open its update view when the identifier is not a
// UUID or is all zero; nothing without the service.
void RunProductUpdate(const std::string& productIdentifier, const ProductUpdateServiceOpener& openService);

} // namespace UI
