/*
 * Plays the portal's side of the file chooser on a given bus so that tests can run the real client
 * against it. The constructor takes the portal's well-known name and starts a thread that pumps
 * the connection and handles method calls. Each call is decoded and recorded, answered with a
 * request path, and, unless the portal is silent, followed by a Response signal built from the
 * fixed answer. Tests check Ready before asking, and read the recorded calls through a locked
 * copy. Leave stops the thread and drops the connection.
 */
#pragma once

#include "tools/testsupport/PrivateBus.h"

#include <dbus/dbus.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace PortalTest {

using PrivateBus = XqTest::PrivateBus;

// What the fake file chooser was asked.
struct PortalCall {
    std::string method, parent, title;
    // Scalar options as text ("true", the string, the bytes of current_folder without their zero).
    std::map<std::string, std::string> options;
    // Each filter's name with its patterns, in the order sent; the number beside each pattern is
    // not kept.
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    std::string currentFilter;
};

// The answer it gives: the response code, the addresses and the filter it reports (none: empty);
// a silent portal takes the question and never answers.
struct PortalAnswer {
    // 0 stands for a confirmed choice; the tests use 1 for a cancelled one.
    unsigned response = 0;
    std::vector<std::string> uris;
    std::string currentFilter;
    bool silent = false;
};

// A file chooser on the bus under the portal's name, answering every call on a thread of its own.
class FakePortal {
public:
    // Ready becomes true only when connecting, registering and taking the name have all worked.
    // DO_NOT_QUEUE makes the request fail at once when another connection holds the name, instead
    // of waiting in line for it. The thread starts last, so it sees a finished connection and
    // answer.
    FakePortal(const std::string& address, PortalAnswer answer) : m_answer(std::move(answer))
    {
        DBusError error;
        dbus_error_init(&error);
        m_connection = dbus_connection_open_private(address.c_str(), &error);
        if (m_connection && dbus_bus_register(m_connection, &error) &&
            dbus_bus_request_name(m_connection, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            m_ready = true;
        dbus_error_free(&error);
        if (m_ready)
            m_thread = std::thread([this] { Serve(); });
    }
    ~FakePortal() { Leave(); }
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool Ready() const { return m_ready; }
    // Leaves the bus, as a portal that crashes does.
    void Leave()
    {
        // The order matters: the thread uses the connection until it is joined, so closing comes
        // after the join. Clearing the pointer lets the destructor call this again after a test
        // has done so. It must not be called from the serving thread, which cannot join itself.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_connection) {
            dbus_connection_close(m_connection);
            dbus_connection_unref(m_connection);
            m_connection = nullptr;
        }
    }
    std::vector<PortalCall> Calls()
    {
        // Returns a copy, because the serving thread may append while the caller reads.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    // The string under the iterator, or an empty one for another type; the iterator does not move.
    static std::string String(DBusMessageIter& it)
    {
        const char* s = nullptr;
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING)
            dbus_message_iter_get_basic(&it, &s);
        return s ? s : "";
    }
    // Reads one (sa(us)) struct: the name, then the second field of each pair.
    static std::pair<std::string, std::vector<std::string>> Filter(DBusMessageIter& record)
    {
        DBusMessageIter fields, patterns;
        dbus_message_iter_recurse(&record, &fields);
        std::pair<std::string, std::vector<std::string>> filter{String(fields), {}};
        dbus_message_iter_next(&fields);
        dbus_message_iter_recurse(&fields, &patterns);
        for (; dbus_message_iter_get_arg_type(&patterns) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&patterns)) {
            DBusMessageIter pair;
            dbus_message_iter_recurse(&patterns, &pair);
            dbus_message_iter_next(&pair);
            filter.second.push_back(String(pair));
        }
        return filter;
    }

    void Serve()
    {
        // The 20 ms limit is also about how long Leave waits for an idle thread to notice m_stop.
        // The loop ends as well when the connection is lost.
        while (!m_stop && dbus_connection_read_write(m_connection, 20)) {
            while (DBusMessage* m = dbus_connection_pop_message(m_connection)) {
                // Signals from the bus itself, such as the one announcing an acquired name, also
                // arrive here and are dropped.
                if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL)
                    Answer(m);
                dbus_message_unref(m);
            }
        }
    }

    // Runs on the serving thread. It assumes the shape the client sends, two strings and an a{sv},
    // and reads the arguments in that order.
    void Answer(DBusMessage* m)
    {
        PortalCall call;
        call.method = dbus_message_get_member(m);
        DBusMessageIter it, dict;
        dbus_message_iter_init(m, &it);
        call.parent = String(it);
        dbus_message_iter_next(&it);
        call.title = String(it);
        dbus_message_iter_next(&it);
        dbus_message_iter_recurse(&it, &dict);
        for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
            DBusMessageIter entry, value;
            dbus_message_iter_recurse(&dict, &entry);
            const std::string key = String(entry);
            dbus_message_iter_next(&entry);
            dbus_message_iter_recurse(&entry, &value);
            // Booleans and strings are stored under their key whatever it is; the structured
            // options are told apart by key.
            const int type = dbus_message_iter_get_arg_type(&value);
            if (type == DBUS_TYPE_BOOLEAN) {
                dbus_bool_t b = FALSE;
                dbus_message_iter_get_basic(&value, &b);
                call.options[key] = b ? "true" : "false";
            } else if (type == DBUS_TYPE_STRING) {
                call.options[key] = String(value);
            } else if (key == "current_folder") {
                DBusMessageIter bytes;
                dbus_message_iter_recurse(&value, &bytes);
                const char* data = nullptr;
                int n = 0;
                dbus_message_iter_get_fixed_array(&bytes, &data, &n);
                // The bytes must end in a zero, which is cut off: the 5 bytes of "/tmp" become 4
                // characters. Otherwise a text is stored that no test expects, so the comparison
                // fails visibly.
                call.options[key] = n > 0 && data[n - 1] == '\0' ? std::string(data, static_cast<std::size_t>(n - 1))
                                                                  : "(not ended by a zero)";
            } else if (key == "filters") {
                DBusMessageIter list;
                dbus_message_iter_recurse(&value, &list);
                for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&list))
                    call.filters.push_back(Filter(list));
            } else if (key == "current_filter") {
                call.currentFilter = Filter(value).first;
            }
        }
        // The + 1 skips the colon of the unique name, so ":1.5" becomes "1_5". The result has to
        // match the path the client predicts from its own name and token.
        std::string sender = dbus_message_get_sender(m) + 1;
        for (char& c : sender)
            if (c == '.')
                c = '_';
        const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + call.options["handle_token"];
        {
            // Recorded before the reply goes out, so a test whose question has been answered finds
            // the call in Calls().
            std::lock_guard lock(m_mutex);
            m_calls.push_back(call);
        }
        DBusMessage* reply = dbus_message_new_method_return(m);
        const char* p = path.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p, DBUS_TYPE_INVALID);
        // Queued before the signal, so the client learns the request path before the Response for
        // it.
        dbus_connection_send(m_connection, reply, nullptr);
        dbus_message_unref(reply);
        if (m_answer.silent) {
            // Pushes the reply out now, since no signal follows it.
            dbus_connection_flush(m_connection);
            return;
        }

        DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
        DBusMessageIter args, results;
        dbus_message_iter_init_append(signal, &args);
        const dbus_uint32_t response = m_answer.response;
        dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &response);
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
        // Writes one entry of the result dictionary; `write` fills the variant and must match
        // `signature`.
        auto open = [&](const char* key, const char* signature, auto write) {
            DBusMessageIter entry, variant;
            dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
            write(variant);
            dbus_message_iter_close_container(&entry, &variant);
            dbus_message_iter_close_container(&results, &entry);
        };
        // Sent whatever the response code is, so a test can check that addresses beside a cancel
        // are ignored.
        open("uris", "as", [&](DBusMessageIter& v) {
            DBusMessageIter list;
            dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "s", &list);
            for (const std::string& uri : m_answer.uris) {
                const char* u = uri.c_str();
                dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &u);
            }
            dbus_message_iter_close_container(&v, &list);
        });
        if (!m_answer.currentFilter.empty())
            open("current_filter", "(sa(us))", [&](DBusMessageIter& v) {
                DBusMessageIter record, patterns;
                dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &record);
                const char* name = m_answer.currentFilter.c_str();
                dbus_message_iter_append_basic(&record, DBUS_TYPE_STRING, &name);
                // The pattern array stays empty, as the client recognises the filter by its name.
                dbus_message_iter_open_container(&record, DBUS_TYPE_ARRAY, "(us)", &patterns);
                dbus_message_iter_close_container(&record, &patterns);
                dbus_message_iter_close_container(&v, &record);
            });
        dbus_message_iter_close_container(&args, &results);
        dbus_connection_send(m_connection, signal, nullptr);
        dbus_connection_flush(m_connection);
        dbus_message_unref(signal);
    }

    // Set before the thread starts and not changed afterwards, so it is read without the lock.
    PortalAnswer m_answer;
    // Used by the serving thread while it runs; Leave touches it only after the join.
    DBusConnection* m_connection = nullptr;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards m_calls, which the serving thread fills and the test's thread reads.
    std::mutex m_mutex;
    std::vector<PortalCall> m_calls;
};

} // namespace PortalTest
