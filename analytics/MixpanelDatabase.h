#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace Analytics {

// 0: an event, sent to "/track/"; 1: a profile update, sent to "/engage/".
enum class MixpanelMessageType : std::int64_t { Event = 0, ProfileUpdate = 1 };
// The encoded text of one message, stored and sent as it is and never parsed.
using MixpanelEncodedData = std::string;

// One queue database: the table messages_v1 in one SQLite file. Every value reaches SQLite as a
// bound parameter. One thread at a time (the persistence layer's work thread); blocks on file I/O.
class MixpanelDatabase {
public:
    struct Message {
        MixpanelMessageType type = MixpanelMessageType::Event;
        std::int64_t time = 0; // seconds since 1970-01-01 UTC
        MixpanelEncodedData data;
    };

    // Opens or creates the file and the table; empty when either fails.
    static std::optional<MixpanelDatabase> Open(const std::filesystem::path& file);

    MixpanelDatabase(MixpanelDatabase&& other) noexcept;
    MixpanelDatabase& operator=(MixpanelDatabase&& other) noexcept;
    MixpanelDatabase(const MixpanelDatabase&) = delete;
    MixpanelDatabase& operator=(const MixpanelDatabase&) = delete;
    ~MixpanelDatabase();

    // The new row id; empty when the insertion failed.
    std::optional<std::int64_t> InsertMessage(const Message& message);
    void DeleteMessage(std::int64_t id);
    // Deletes the rows stored before the given second (a row of exactly that second stays).
    void DeleteMessagesOlderThan(std::int64_t time);
    // SQLite's result code.
    int DeleteAllMessages();
    // At most limit rows in ascending id order; a failed read delivers none or stops early.
    void ForEachMessage(const std::function<void(std::int64_t id, Message message)>& callback, int limit);

private:
    explicit MixpanelDatabase(sqlite3* connection) : m_connection(connection) {}
    sqlite3* m_connection = nullptr;
};

// The first limit messages in row order, without their row ids.
std::vector<MixpanelDatabase::Message> GetMessages(MixpanelDatabase& database, int limit);
// The message with the lowest row id.
std::optional<std::pair<std::int64_t, MixpanelDatabase::Message>> GetOneMessage(MixpanelDatabase& database);

} // namespace Analytics
