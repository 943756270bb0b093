/*
 * Turns events and profile updates into Base64-encoded JSON and hands them to persistence layers
 * for two destinations. The layers are shared by all dispatchers of the process through slots that
 * hold them weakly, while each dispatcher keeps its own ids, token and insert-id generator, set at
 * construction. An event goes to the main layer first and then, with a hashed id and extra
 * properties, to the secondary one; profile updates go to the main layer alone. SendEvent has no
 * lock of its own and relies on its caller to serialise calls, as AnalyticsManager does.
 */
#include "analytics/MixpanelAnalyticsDispatcher.h"

#include "XqBase/Util/FolderPath.h"
#include "XqBase/common/Base64.h"
#include "analytics/AnalyticsIdentity.h"
#include "analytics/MixpanelPersistenceLayer.h"
#include "platform/files/RegularFileReader.h"

#include <fmt/format.h>

#include <chrono>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>

#ifndef XQ_ANALYTICS_MAIN_URL
#error "XQ_ANALYTICS_MAIN_URL is a build setting (analytics/CMakeLists.txt)"
#endif
#ifndef XQ_ANALYTICS_SECONDARY_URL
#error "XQ_ANALYTICS_SECONDARY_URL is a build setting (analytics/CMakeLists.txt)"
#endif

namespace Analytics {
namespace {

namespace fs = std::filesystem;

// 62 characters, so 16 of them allow about 4.8e28 different ids.
constexpr std::string_view kInsertIdAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kInsertIdLength = 16;
// tracking.json holds one small object; anything larger is not that file.
constexpr std::size_t kTrackingFileLimit = 64 * 1024;
constexpr std::size_t kAccountIdLimit = 256;

// All dispatchers of the process share one layer per destination through these.
struct SharedPersistenceLayerSlot {
    std::mutex mutex;
    // A flag of its own, because an absent path is also a valid first choice and could not mark
    // the slot as unused.
    bool used = false;
    std::optional<fs::path> path; // fixed at first use
    // Weak, so the slot does not keep a layer alive: it ends with its last owner, and the next
    // request builds another with the same path.
    std::weak_ptr<MixpanelPersistenceLayer> layer;
};

// The first caller decides the path for the rest of the process: after a first call with one
// folder, a later call naming another still gets the layer of the first. The lock covers both
// lookup and construction, so two threads cannot build two layers for one slot.
std::shared_ptr<MixpanelPersistenceLayer> GetOrCreate(SharedPersistenceLayerSlot& slot,
                                                      std::string_view baseUrl,
                                                      const std::optional<fs::path>& firstPath)
{
    std::lock_guard lock(slot.mutex);
    if (!slot.used) {
        slot.used = true;
        slot.path = firstPath;
    }
    if (auto layer = slot.layer.lock())
        return layer;
    auto layer = std::make_shared<MixpanelPersistenceLayer>(baseUrl, slot.path);
    slot.layer = layer;
    return layer;
}

SharedPersistenceLayerSlot& MainSlot()
{
    static SharedPersistenceLayerSlot slot;
    return slot;
}

std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The returned function owns its engine and advances it with each call, so it must not be called
// from two threads at once. A copy would repeat the same ids from the point where it was taken.
std::function<std::string()> CreateMixpanelInsertIDGenerator()
{
    std::random_device device;
    // The upper bound is inclusive, hence size minus one: indexes run from 0 to 61.
    return [engine = std::mt19937(device()), distribution = std::uniform_int_distribution<std::uint64_t>(
                                                 0, kInsertIdAlphabet.size() - 1)]() mutable {
        std::string id;
        id.reserve(kInsertIdLength);
        for (std::size_t i = 0; i < kInsertIdLength; ++i)
            id += kInsertIdAlphabet[distribution(engine)];
        return id;
    };
}

// Callers with and without a database use separate slots, so a first caller without a folder does
// not leave later ones without a file. The file lies beside the main one: "data/analytics.db"
// leads to "data/altAnalytics.db".
std::shared_ptr<MixpanelPersistenceLayer> OpenPersistenceLayer(std::optional<fs::path> database)
{
    if (database) {
        static SharedPersistenceLayerSlot withFolder;
        return GetOrCreate(withFolder, XQ_ANALYTICS_SECONDARY_URL,
                           database->parent_path() / "altAnalytics.db");
    }
    static SharedPersistenceLayerSlot withoutFolder;
    return GetOrCreate(withoutFolder, XQ_ANALYTICS_SECONDARY_URL, std::nullopt);
}

MixpanelAnalyticsDispatcher::MixpanelAnalyticsDispatcher(const std::optional<fs::path>& database,
                                                         std::string_view distinctId, std::string_view token)
    : MixpanelAnalyticsDispatcher(GetOrCreate(MainSlot(), XQ_ANALYTICS_MAIN_URL, database),
                                  OpenPersistenceLayer(database), distinctId, token)
{
}

MixpanelAnalyticsDispatcher::MixpanelAnalyticsDispatcher(LayerPtr mainLayer, LayerPtr secondaryLayer,
                                                         std::string_view distinctId, std::string_view token)
    : m_mainLayer(std::move(mainLayer)), m_secondaryLayer(std::move(secondaryLayer)),
      m_distinctId(distinctId), m_token(token)
{
    // The account id is an optional extra: a malformed file must not keep the dispatcher from
    // being built.
    try {
        m_accountId = ReadHalvornAccountId();
    } catch (...) {
        m_accountId.reset();
    }
    m_insertIdGenerator = CreateMixpanelInsertIDGenerator();
    // SelectDistinctId may write a new shared id to the settings, so it is asked only when there
    // is a layer to use it. The answer is kept for the dispatcher's life; a later change of user
    // name is seen by the next dispatcher.
    if (m_secondaryLayer)
        std::tie(m_secondaryIdSource, m_secondaryDistinctId) = SelectDistinctId();
}

MixpanelAnalyticsDispatcher::~MixpanelAnalyticsDispatcher() = default;

// The layers may be shared with other dispatchers, so this is not limited to messages sent through
// this one.
void MixpanelAnalyticsDispatcher::DeleteAllStoredMessages()
{
    if (m_mainLayer)
        m_mainLayer->DeleteAllStoredMessages();
    if (m_secondaryLayer)
        m_secondaryLayer->DeleteAllStoredMessages();
}

// Writes into the caller's event, and the additions remain there after the return. Both
// destinations receive the same insert id and time.
void MixpanelAnalyticsDispatcher::SendEvent(TrackedEvent& event)
{
    auto& properties = event.properties;
    properties["$insert_id"] = m_insertIdGenerator();
    properties["time"] = static_cast<double>(NowSeconds());
    properties["token"] = m_token;
    // Present in every event, as empty text when no account id was read.
    properties["halvorn_id"] = m_accountId.value_or(std::string());
    if (m_mainLayer) {
        // The main message must be encoded before the block below, which replaces the distinct id
        // and adds properties meant for the secondary destination alone.
        properties["distinct_id"] = m_distinctId;
        m_mainLayer->SendOrStoreMessage(MixpanelMessageType::Event,
                                        EncodeMixpanelMessage(MakeMixpanelEventMessage(event)));
    }
    if (m_secondaryLayer) {
        properties["Hashing"] = m_secondaryIdSource;
        properties["distinct_id"] = m_secondaryDistinctId;
        if (!m_distinctId.empty())
            properties["korvane_id"] = m_distinctId;
        m_secondaryLayer->SendOrStoreMessage(MixpanelMessageType::Event,
                                             EncodeMixpanelMessage(MakeMixpanelEventMessage(event)));
    }
}

void MixpanelAnalyticsDispatcher::SendProfileUpdate(std::string_view name, const PropertyValue& value)
{
    if (!m_mainLayer)
        return;
    m_mainLayer->SendOrStoreMessage(
        MixpanelMessageType::ProfileUpdate,
        EncodeMixpanelMessage(MakeMixpanelProfileMessage(m_distinctId, m_token, "$set", name, value)));
}

nlohmann::json MakeMixpanelEventMessage(const TrackedEvent& event)
{
    nlohmann::json properties = nlohmann::json::object();
    for (const auto& [name, value] : event.properties)
        properties[name] = PropertyValueToJson(value);
    // A braced list of pairs that each start with a string becomes a JSON object, here with the
    // two members "event" and "properties".
    return {{"event", event.name}, {"properties", std::move(properties)}};
}

// The operation becomes a key of its own: with "$set", a name "plan" and the value 3, the message
// holds "$set": {"plan": 3} beside the id and the token.
nlohmann::json MakeMixpanelProfileMessage(std::string_view distinctId, std::string_view token,
                                          std::string_view operation, std::string_view name,
                                          const PropertyValue& value)
{
    nlohmann::json message = nlohmann::json::object();
    message["$distinct_id"] = distinctId;
    message[std::string(operation)] =
        nlohmann::json::object({{std::string(name), PropertyValueToJson(value)}});
    message["$token"] = token;
    return message;
}

MixpanelEncodedData EncodeMixpanelMessage(const nlohmann::json& message)
{
    // Text from outside (target names, host names) may not be UTF-8: replaced, never thrown over.
    const std::string text = message.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    MixpanelEncodedData encoded(Util::Base64EncodedSize(text.size()), '\0');
    std::size_t written = 0;
    Util::Base64EncodeToBuffer(text.data(), text.size(), encoded.data(), written);
    // The encoder reports how much it wrote; cutting to that count keeps unused filler bytes out
    // of the message.
    encoded.resize(written);
    return encoded;
}

// Lists are converted element by element through this same function, so nested lists work to any
// depth the stack allows. Types without a branch of their own rely on the JSON library's
// conversion, and one it cannot convert fails to compile.
nlohmann::json PropertyValueToJson(const PropertyValue& value)
{
    return std::visit(
        [](const auto& alternative) -> nlohmann::json {
            using T = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, PropertyTimePoint>) {
                return FormatMixpanelTime(alternative);
            } else if constexpr (std::is_same_v<T, PropertyList>) {
                nlohmann::json list = nlohmann::json::array();
                for (const auto& element : alternative)
                    list.push_back(PropertyValueToJson(element));
                return list;
            } else {
                return alternative;
            }
        },
        static_cast<const PropertyValue::variant&>(value));
}

std::string FormatMixpanelTime(PropertyTimePoint time)
{
    using namespace std::chrono;
    // Integer division truncates toward zero: half a second before 1970 is still 1970.
    const sys_seconds seconds{std::chrono::seconds(time.time_since_epoch().count() / 10'000'000)};
    // Rounds down, not toward zero, so the clock part is never negative: -1 second falls on day -1
    // and gives "1969-12-31T23:59:59". On the other side, 900,000,000,000 ticks are 90,000
    // seconds, or "1970-01-02T01:00:00".
    const sys_days day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss clock{seconds - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

// No folder or no readable file gives an empty result. Invalid JSON, a missing or non-text
// "halvorn-id" and an id above 256 bytes throw instead, so a caller must be ready for both; the
// constructor treats them alike.
std::optional<std::string> ReadHalvornAccountId()
{
    const FolderPath folder = FolderPath::GetPublicDocumentsFolder();
    if (folder.IsEmpty())
        return std::nullopt;
    const fs::path file = fs::path(folder.GetString().StdString()) / "Halvorn" / "tracking.json";
    // Others may write that folder: only a small regular file is read, never through a link.
    const std::optional<std::string> text = XqPlatform::ReadRegularFile(file.string(), kTrackingFileLimit);
    if (!text)
        return std::nullopt;
    const nlohmann::json document = nlohmann::json::parse(*text);
    std::string id = document.at("halvorn-id").get<std::string>();
    if (id.size() > kAccountIdLimit)
        throw std::length_error("halvorn-id is too long");
    return id;
}

} // namespace Analytics
