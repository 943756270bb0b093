#include "analytics/MixpanelDatabase.h"

#include <sqlite3.h>

namespace Analytics {
namespace {

// Finalizes on every way out, so the connection never keeps an unfinished statement.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* connection, const char* sql)
    {
        if (sqlite3_prepare_v2(connection, sql, -1, &handle, nullptr) != SQLITE_OK) {
            sqlite3_finalize(handle);
            handle = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return handle != nullptr; }
};

// Runs a statement whose only parameter is one integer.
void RunWithInteger(sqlite3* connection, const char* sql, std::int64_t value)
{
    Statement statement(connection, sql);
    if (statement && sqlite3_bind_int64(statement.handle, 1, value) == SQLITE_OK)
        sqlite3_step(statement.handle);
}

} // namespace

std::optional<MixpanelDatabase> MixpanelDatabase::Open(const std::filesystem::path& file)
{
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(reinterpret_cast<const char*>(file.u8string().c_str()), &connection,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(connection);
        return std::nullopt;
    }
    MixpanelDatabase database(connection);
    if (sqlite3_exec(connection,
                     "CREATE TABLE IF NOT EXISTS messages_v1 (id INTEGER PRIMARY KEY, data TEXT NOT NULL, "
                     "time INTEGER NOT NULL, type INTEGER NOT NULL);",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    return database;
}

MixpanelDatabase::MixpanelDatabase(MixpanelDatabase&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
{
}

MixpanelDatabase& MixpanelDatabase::operator=(MixpanelDatabase&& other) noexcept
{
    if (this != &other) {
        sqlite3_close(m_connection);
        m_connection = std::exchange(other.m_connection, nullptr);
    }
    return *this;
}

MixpanelDatabase::~MixpanelDatabase()
{
    sqlite3_close(m_connection);
}

std::optional<std::int64_t> MixpanelDatabase::InsertMessage(const Message& message)
{
    Statement statement(m_connection, "INSERT INTO messages_v1 (data, time, type) VALUES (?1, ?2, ?3);");
    if (!statement ||
        sqlite3_bind_text64(statement.handle, 1, message.data.data(), message.data.size(), SQLITE_STATIC,
                            SQLITE_UTF8) != SQLITE_OK ||
        sqlite3_bind_int64(statement.handle, 2, message.time) != SQLITE_OK ||
        sqlite3_bind_int64(statement.handle, 3, static_cast<std::int64_t>(message.type)) != SQLITE_OK ||
        sqlite3_step(statement.handle) != SQLITE_DONE)
        return std::nullopt;
    return sqlite3_last_insert_rowid(m_connection);
}

void MixpanelDatabase::DeleteMessage(std::int64_t id)
{
    RunWithInteger(m_connection, "DELETE FROM messages_v1 WHERE id = ?1;", id);
}

void MixpanelDatabase::DeleteMessagesOlderThan(std::int64_t time)
{
    RunWithInteger(m_connection, "DELETE FROM messages_v1 WHERE time < ?1;", time);
}

int MixpanelDatabase::DeleteAllMessages()
{
    return sqlite3_exec(m_connection, "DELETE FROM messages_v1;", nullptr, nullptr, nullptr);
}

void MixpanelDatabase::ForEachMessage(const std::function<void(std::int64_t id, Message message)>& callback,
                                      int limit)
{
    Statement statement(m_connection,
                        "SELECT id, type, time, data FROM messages_v1 ORDER BY id ASC LIMIT ?1;");
    if (!statement || sqlite3_bind_int64(statement.handle, 1, limit) != SQLITE_OK)
        return;
    while (sqlite3_step(statement.handle) == SQLITE_ROW) {
        Message message;
        const std::int64_t id = sqlite3_column_int64(statement.handle, 0);
        message.type = static_cast<MixpanelMessageType>(sqlite3_column_int64(statement.handle, 1));
        message.time = sqlite3_column_int64(statement.handle, 2);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, 3));
        if (text)
            message.data.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(statement.handle, 3)));
        callback(id, std::move(message));
    }
}

std::vector<MixpanelDatabase::Message> GetMessages(MixpanelDatabase& database, int limit)
{
    std::vector<MixpanelDatabase::Message> messages;
    database.ForEachMessage(
        [&](std::int64_t, MixpanelDatabase::Message message) { messages.push_back(std::move(message)); },
        limit);
    return messages;
}

std::optional<std::pair<std::int64_t, MixpanelDatabase::Message>> GetOneMessage(MixpanelDatabase& database)
{
    std::optional<std::pair<std::int64_t, MixpanelDatabase::Message>> first;
    database.ForEachMessage(
        [&](std::int64_t id, MixpanelDatabase::Message message) { first.emplace(id, std::move(message)); },
        1);
    return first;
}

} // namespace Analytics
