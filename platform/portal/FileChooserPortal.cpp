/*
 * Shows the desktop's file chooser by talking to the portal on the session bus, with libdbus calls
 * on a private connection. RunFileChooser drives it: it finds the bus, registers, predicts the
 * path of the request object, subscribes to that path, and only then sends the call built by
 * MakeCall. It then pumps the connection until a Response signal for that path arrives, or until
 * the portal or the bus disappears. ReadResponse turns the signal into an answer, passing each
 * address through PathFromFileUri so that only local paths remain. Failures are not reported as
 * errors: they come back through the answered and accepted flags.
 */
#include "platform/portal/FileChooserPortal.h"

#include <dbus/dbus.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>

namespace XqPlatform::Portal {

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kObject = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// How long the portal may take to take the question (not to answer it): it may have to start.
constexpr int kCallTimeoutMs = 25000;

std::string SessionBusAddress()
{
    // A variable that is set but empty counts as not set, so the search goes on to the runtime
    // folder.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat st {};
        // Only an existing socket counts. A missing entry or an ordinary file named "bus" gives no
        // address, and RunFileChooser then returns with answered still false.
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return "unix:path=" + socket;
    }
    return {};
}

// libdbus wants a private connection closed explicitly before its last reference is dropped; unref
// alone is not enough. This deleter therefore suits only connections from
// dbus_connection_open_private, never shared ones.
struct ConnectionCloser {
    void operator()(DBusConnection* c) const
    {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Owns a DBusError, which must be initialised before libdbus sees it and freed afterwards because
// it may hold allocated text. Copying is deleted since two copies would free the same text. The
// overloaded & lets `&error` be passed straight to libdbus calls.
class Error {
public:
    Error() { dbus_error_init(&m_error); }
    ~Error() { dbus_error_free(&m_error); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    DBusError* operator&() { return &m_error; }
    bool IsSet() const { return dbus_error_is_set(&m_error); }

private:
    DBusError m_error;
};

// The value side of one a{sv} entry is written by `write` into the variant.
template <typename Write>
void AppendOption(DBusMessageIter& dict, const char* key, const char* signature, Write write)
{
    // Containers are opened from the outside in and must be closed in the reverse order, and a
    // parent must not be appended to while its child is open. `signature` has to describe exactly
    // the one value that `write` appends, for example "b" for a single boolean.
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    write(variant);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
}

void AppendBool(DBusMessageIter& dict, const char* key, bool value)
{
    AppendOption(dict, key, "b", [&](DBusMessageIter& v) {
        // D-Bus booleans are read through a pointer to the 32-bit dbus_bool_t, so the address of a
        // C++ bool cannot be handed over.
        const dbus_bool_t b = value ? TRUE : FALSE;
        dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &b);
    });
}

void AppendString(DBusMessageIter& dict, const char* key, const std::string& value)
{
    AppendOption(dict, key, "s", [&](DBusMessageIter& v) {
        // For strings libdbus expects the address of the char pointer, not the pointer itself,
        // hence the named local.
        const char* text = value.c_str();
        dbus_message_iter_append_basic(&v, DBUS_TYPE_STRING, &text);
    });
}

// Writes one filter as the struct (sa(us)): the name, then an array of pairs of a number and a
// text. The name and patterns must already have passed IsValidText, as MakeCall sees to. An empty
// pattern list still yields a well-formed, empty array.
void AppendFilter(DBusMessageIter& into, const FileChooserFilter& filter)
{
    DBusMessageIter record, patterns;
    dbus_message_iter_open_container(&into, DBUS_TYPE_STRUCT, nullptr, &record);
    const char* name = filter.name.c_str();
    dbus_message_iter_append_basic(&record, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&record, DBUS_TYPE_ARRAY, "(us)", &patterns);
    for (const std::string& pattern : filter.patterns) {
        DBusMessageIter pair;
        dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pair);
        // The number in each pair gives the kind of pattern; 0 marks a glob such as "*.wav".
        const dbus_uint32_t glob = 0;
        const char* text = pattern.c_str();
        dbus_message_iter_append_basic(&pair, DBUS_TYPE_UINT32, &glob);
        dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &text);
        dbus_message_iter_close_container(&patterns, &pair);
    }
    dbus_message_iter_close_container(&record, &patterns);
    dbus_message_iter_close_container(&into, &record);
}

// Texts on the bus must be valid UTF-8; a text that is not stays out rather than failing the call.
bool IsValidText(const std::string& text)
{
    // dbus_validate_utf8 stops at the first zero byte, so a zero inside the string has to be
    // looked for separately; otherwise everything after it would be cut off silently.
    return dbus_validate_utf8(text.c_str(), nullptr) == TRUE && text.find('\0') == std::string::npos;
}

// Builds the whole method call: parent window, title, then the a{sv} options. Returns an empty
// pointer when libdbus cannot create the message. Options that do not apply or are not valid text
// are left out, while the token is always sent because the request path depends on it.
Message MakeCall(const FileChooserRequest& request, const std::string& token)
{
    Message call(dbus_message_new_method_call(kService, kObject, kChooser,
                                              request.kind == FileChooserKind::Save ? "SaveFile" : "OpenFile"));
    if (!call)
        return call;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(call.get(), &args);
    // Parent and title are positional arguments and cannot be left out, so an invalid text is
    // replaced by an empty one.
    const std::string parent = IsValidText(request.parentWindow) ? request.parentWindow : std::string();
    const std::string title = IsValidText(request.title) ? request.title : std::string();
    const char* parentText = parent.c_str();
    const char* titleText = title.c_str();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parentText);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &titleText);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    AppendString(dict, "handle_token", token);
    AppendBool(dict, "modal", true);
    // Folder also uses OpenFile, so it sends "multiple" too, but always as false; only Open passes
    // on the caller's choice.
    if (request.kind != FileChooserKind::Save)
        AppendBool(dict, "multiple", request.multiple && request.kind == FileChooserKind::Open);
    if (request.kind == FileChooserKind::Folder)
        AppendBool(dict, "directory", true);
    if (request.kind == FileChooserKind::Save && IsValidText(request.currentName) && !request.currentName.empty())
        AppendString(dict, "current_name", request.currentName);
    // A zero inside the path would end it early and name a different folder, so such a path is not
    // sent.
    if (!request.currentFolder.empty() && request.currentFolder.find('\0') == std::string::npos) {
        // A byte string ended by a zero: paths need not be UTF-8.
        AppendOption(dict, "current_folder", "ay", [&](DBusMessageIter& v) {
            DBusMessageIter bytes;
            dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "y", &bytes);
            const char* data = request.currentFolder.c_str();
            // The length includes the terminator that c_str() provides: "/tmp" goes out as 5
            // bytes.
            dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                                 static_cast<int>(request.currentFolder.size() + 1));
            dbus_message_iter_close_container(&v, &bytes);
        });
    }
    // Works on a copy, since the request is const and bad patterns are erased below. A filter
    // whose name is not valid text is dropped whole.
    std::vector<FileChooserFilter> filters;
    for (const FileChooserFilter& f : request.filters)
        if (IsValidText(f.name))
            filters.push_back(f);
    if (!filters.empty()) {
        for (FileChooserFilter& f : filters)
            std::erase_if(f.patterns, [](const std::string& p) { return !IsValidText(p); });
        AppendOption(dict, "filters", "a(sa(us))", [&](DBusMessageIter& v) {
            DBusMessageIter list;
            dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "(sa(us))", &list);
            for (const FileChooserFilter& f : filters)
                AppendFilter(list, f);
            dbus_message_iter_close_container(&v, &list);
        });
        // currentFilter indexes the request's list, not the reduced copy. If the first of three
        // filters was dropped, index 2 still means the third one of the request. An index out of
        // range, or one naming a dropped filter, sends no current_filter.
        if (request.currentFilter >= 0 && static_cast<std::size_t>(request.currentFilter) < request.filters.size() &&
            IsValidText(request.filters[static_cast<std::size_t>(request.currentFilter)].name)) {
            AppendOption(dict, "current_filter", "(sa(us))", [&](DBusMessageIter& v) {
                // Cleaned in the same way as the list above, so that it comes out identical to its
                // entry in "filters".
                FileChooserFilter current = request.filters[static_cast<std::size_t>(request.currentFilter)];
                std::erase_if(current.patterns, [](const std::string& p) { return !IsValidText(p); });
                AppendFilter(v, current);
            });
        }
    }
    dbus_message_iter_close_container(&args, &dict);
    return call;
}

// The request object path the portal will use for our token (so that we listen before asking).
std::string ExpectedRequestPath(DBusConnection* connection, const std::string& token)
{
    // The bus name ":1.42" loses its colon and its dots become underscores, so with token "xq77_3"
    // the path is "/org/freedesktop/portal/desktop/request/1_42/xq77_3".
    const char* unique = dbus_bus_get_unique_name(connection);
    std::string sender = unique ? unique : "";
    if (!sender.empty() && sender[0] == ':')
        sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.')
            c = '_';
    return std::string(kObject) + "/request/" + sender + "/" + token;
}

// With a null error libdbus sends the rule without waiting for the bus to confirm it. That is
// enough here: the bus handles one connection's messages in order, so the rule is in force before
// any call sent later.
void ListenTo(DBusConnection* connection, const std::string& path)
{
    const std::string rule = "type='signal',interface='" + std::string(kRequest) + "',member='Response',path='" + path + "'";
    dbus_bus_add_match(connection, rule.c_str(), nullptr);
}

// Gives an empty string when the iterator stands on another type, and does not advance it.
std::string ReadString(DBusMessageIter& it)
{
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
        return {};
    const char* text = nullptr;
    dbus_message_iter_get_basic(&it, &text);
    return text ? text : "";
}

// Expects a response code followed by an a{sv} of results. Code 0 means confirmed; any other code,
// or a message of another shape, leaves accepted false and the paths empty. Unknown keys and
// values of an unexpected type are skipped.
void ReadResponse(DBusMessage* signal, const FileChooserRequest& request, FileChooserAnswer& answer)
{
    DBusMessageIter it;
    if (!dbus_message_iter_init(signal, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32)
        return;
    dbus_uint32_t response = 2;
    dbus_message_iter_get_basic(&it, &response);
    answer.accepted = response == 0;
    if (!answer.accepted || !dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return;
    DBusMessageIter dict;
    dbus_message_iter_recurse(&it, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, value;
        dbus_message_iter_recurse(&dict, &entry);
        const std::string key = ReadString(entry);
        if (!dbus_message_iter_next(&entry) || dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &value);
        if (key == "uris" && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_ARRAY) {
            DBusMessageIter uris;
            dbus_message_iter_recurse(&value, &uris);
            for (; dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING; dbus_message_iter_next(&uris))
                if (std::string path = PathFromFileUri(ReadString(uris)); !path.empty())
                    answer.paths.push_back(std::move(path));
        } else if (key == "current_filter" && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRUCT) {
            DBusMessageIter record;
            dbus_message_iter_recurse(&value, &record);
            const std::string name = ReadString(record);
            // Filters are matched by name alone, so when two share a name the first index is
            // reported. With no match chosenFilter keeps its -1.
            for (std::size_t i = 0; i < request.filters.size(); ++i)
                if (request.filters[i].name == name) {
                    answer.chosenFilter = static_cast<int>(i);
                    break;
                }
        }
    }
    // A confirmation with no usable local path, for example only remote addresses, counts as not
    // accepted. Callers may thus rely on accepted meaning at least one path.
    if (answer.paths.empty())
        answer.accepted = false;
}

// The value 0 to 15 of a hex digit in either case, or -1 for any other character.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string PathFromFileUri(const std::string& uri, std::string_view hostName)
{
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size() || uri.compare(0, scheme.size(), scheme) != 0)
        return {};
    std::string rest = uri.substr(scheme.size());
    // The first slash after the scheme ends the host and begins the path: "localhost/x" splits
    // into host "localhost" and path "/x". Without a slash there is no path.
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return {};
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost" && (hostName.empty() || host != hostName))
        return {};
    std::string path;
    for (std::size_t i = slash; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            // Both digits must lie inside the string. In "/a%2" the percent sign is at 2 and the
            // size is 4, so 4 < 4 fails and the address is refused.
            const int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
            const int lo = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return {};
            // "%20" gives 2 * 16 + 0 = 32, a space. Bytes are decoded one by one without a UTF-8
            // check, since a path may hold any bytes.
            const char byte = static_cast<char>(hi * 16 + lo);
            // A zero byte cannot be part of a path.
            if (byte == '\0')
                return {};
            path.push_back(byte);
            // Skips the two digits; the loop's own step moves past the percent sign.
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            // Unescaped, these begin a query or a fragment, which a plain path does not have. A
            // file name containing them arrives as %3F or %23 and is decoded above.
            return {};
        } else {
            path.push_back(rest[i]);
        }
    }
    return path;
}

FileChooserAnswer RunFileChooser(const FileChooserRequest& request, const std::function<void()>& whileWaiting)
{
    // Starts as neither answered nor accepted, so each early return below tells the caller that no
    // chooser took the question. From the point where answered is set, a return means the dialog
    // ended without a choice unless ReadResponse filled in more.
    FileChooserAnswer answer;
    const std::string address = SessionBusAddress();
    if (address.empty())
        return answer;
    Error error;
    Connection connection(dbus_connection_open_private(address.c_str(), &error));
    if (!connection)
        return answer;
    // Losing the bus must end this question only; with this flag on, libdbus would end the whole
    // process.
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
    if (!dbus_bus_register(connection.get(), &error))
        return answer;

    // Shared by all calls and atomic, so questions asked at the same time from several threads get
    // different tokens. Process id and count hold only digits, which keeps the token valid as part
    // of an object path.
    static std::atomic<unsigned> counter{0};
    const std::string token = "xq" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    const std::string expected = ExpectedRequestPath(connection.get(), token);
    ListenTo(connection.get(), expected);

    Message call = MakeCall(request, token);
    if (!call)
        return answer;
    Message reply(dbus_connection_send_with_reply_and_block(connection.get(), call.get(), kCallTimeoutMs, &error));
    if (!reply || error.IsSet())
        return answer;
    // Points into the reply, which owns the text; it is copied into `path` below.
    const char* handle = nullptr;
    if (!dbus_message_get_args(reply.get(), &error, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID) || !handle)
        return answer;
    // Older portals choose the path themselves.
    const std::string path = handle;
    if (path != expected)
        ListenTo(connection.get(), path);
    answer.answered = true;
    // A portal that goes away before it answers would leave us waiting for ever.
    const std::string portal = dbus_message_get_sender(reply.get()) ? dbus_message_get_sender(reply.get()) : "";
    // The reply's sender is the portal's unique name, which is not handed to another process as
    // the well-known name can be.
    if (!portal.empty()) {
        const std::string rule = "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                 "member='NameOwnerChanged',arg0='" + portal + "'";
        dbus_bus_add_match(connection.get(), rule.c_str(), nullptr);
        // Asked after the rule is added: a portal that left earlier is seen here, and one that
        // leaves later is reported by the signal.
        if (!dbus_bus_name_has_owner(connection.get(), portal.c_str(), nullptr))
            return answer;
    }

    for (;;) {
        // The queue is emptied before waiting, because the Response may already have been queued
        // during the blocking calls above.
        while (Message message{dbus_connection_pop_message(connection.get())}) {
            if (dbus_message_is_signal(message.get(), kRequest, "Response") && dbus_message_get_path(message.get()) &&
                path == dbus_message_get_path(message.get())) {
                ReadResponse(message.get(), request, answer);
                return answer;
            }
            const char* name = nullptr;
            const char* oldOwner = nullptr;
            const char* newOwner = nullptr;
            // An empty new owner means that the name has left the bus.
            if (dbus_message_is_signal(message.get(), "org.freedesktop.DBus", "NameOwnerChanged") &&
                dbus_message_get_args(message.get(), nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                                      DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID) &&
                name && portal == name && newOwner && !*newOwner)
                return answer;
        }
        // The bus or the portal went away: nothing was chosen.
        if (!dbus_connection_read_write(connection.get(), 50))
            return answer;
        // Runs on the calling thread, after each read. Traffic can end a read before its 50 ms are
        // over, so calls may come more often than that.
        if (whileWaiting)
            whileWaiting();
    }
}

} // namespace XqPlatform::Portal
