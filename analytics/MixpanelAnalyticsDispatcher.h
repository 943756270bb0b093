#pragma once

#include "analytics/AnalyticsBackend.h"
#include "analytics/MixpanelDatabase.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Analytics {

class MixpanelPersistenceLayer;

// Completes each event with insert id, time, token, account id and identity, encodes it and hands
// it to the main layer (under the user's distinct id) and to the secondary layer (under the hashed
// id). Profile updates go to the main layer only. No lock: one caller at a time (the analytics
// manager, on the thread that reports actions); the layers only queue, so no call waits for the
// network or the database.
class MixpanelAnalyticsDispatcher final : public AnalyticsBackend {
public:
    using LayerPtr = std::shared_ptr<MixpanelPersistenceLayer>;

    // The layers of the process-wide slots: the main one on the given file, the secondary one on
    // "altAnalytics.db" beside it; each slot keeps the file of its first use for the process's life.
    MixpanelAnalyticsDispatcher(const std::optional<std::filesystem::path>& database,
                                std::string_view distinctId, std::string_view token);
    // Either layer may be null. The hashed identity is chosen only when there is a secondary layer.
    MixpanelAnalyticsDispatcher(LayerPtr mainLayer, LayerPtr secondaryLayer, std::string_view distinctId,
                                std::string_view token);
    ~MixpanelAnalyticsDispatcher() override;

    void DeleteAllStoredMessages() override;
    void SendEvent(TrackedEvent& event) override;
    void SendProfileUpdate(std::string_view name, const PropertyValue& value) override;

    const LayerPtr& GetMainLayer() const { return m_mainLayer; }
    const LayerPtr& GetSecondaryLayer() const { return m_secondaryLayer; }
    const std::optional<std::string>& GetAccountId() const { return m_accountId; }

private:
    LayerPtr m_mainLayer;
    LayerPtr m_secondaryLayer;
    std::string m_distinctId;
    std::string m_secondaryDistinctId;
    std::string m_secondaryIdSource;
    std::string m_token;
    std::optional<std::string> m_accountId;
    std::function<std::string()> m_insertIdGenerator;
};

// Each call gives a fresh 16-character id from [0-9A-Za-z]; the generator owns its engine, seeded
// once from the system's random source.
std::function<std::string()> CreateMixpanelInsertIDGenerator();
// The layer of the secondary slot with a folder (given a path) or without one; never null.
std::shared_ptr<MixpanelPersistenceLayer> OpenPersistenceLayer(std::optional<std::filesystem::path> database);

// {"event": name, "properties": {...}}
nlohmann::json MakeMixpanelEventMessage(const TrackedEvent& event);
// {"$distinct_id": id, <operation>: {name: value}, "$token": token}
nlohmann::json MakeMixpanelProfileMessage(std::string_view distinctId, std::string_view token,
                                          std::string_view operation, std::string_view name,
                                          const PropertyValue& value);
// Base64 of the JSON text, indented by two spaces, keys sorted, non-ASCII unescaped, NaN and
// infinities as null; bytes that are not UTF-8 are replaced by U+FFFD.
MixpanelEncodedData EncodeMixpanelMessage(const nlohmann::json& message);
nlohmann::json PropertyValueToJson(const PropertyValue& value);
// "YYYY-MM-DDTHH:MM:SS" in UTC; fractions of a second are dropped (toward zero).
std::string FormatMixpanelTime(PropertyTimePoint time);
// "halvorn-id" of "Halvorn/tracking.json" in the public documents folder; empty when the file is
// absent, larger than a settings file can be, or not a regular file (a link is not followed).
// Throws when it is not JSON or the member is missing, not a string or longer than 256 bytes.
std::optional<std::string> ReadHalvornAccountId();

} // namespace Analytics
