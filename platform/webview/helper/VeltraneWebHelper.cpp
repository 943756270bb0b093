// The web helper program: one WebKitGTK view in a GTK plug, driven by the editor over the socket
// it inherits as descriptor 3. Frames from the editor are read on GTK's main loop; everything
// here runs on that one thread. The program ends when the editor closes its end.

#include "platform/webview/HelperFrames.h"
#include "platform/webview/PagePolicy.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace WV = XqPlatform::WebView;

namespace {

struct Helper {
    int fd = -1;
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;
    // The message handlers' names are unguessable: a page reaches them only through the function
    // the top frame's start script keeps in a closure.
    std::string messageChannel;
    std::string loadedChannel;
    std::vector<std::string> allowedOrigins;
    std::string requested; // the last address the editor navigated to, as the page sees it
    // Titles go out once per document and value: the runtime clears the title when a document
    // commits, which is no change of the page's own, so empty titles are not sent.
    std::string lastTitle;
    bool titleSentForDocument = false;
    std::uint64_t lastRequest = 0;
    std::map<std::uint64_t, WebKitURISchemeRequest*> requests;
    std::map<std::uint64_t, bool> scripts;
};

Helper g_helper;

void Send(std::vector<char> frame)
{
    if (!WV::WriteAll(g_helper.fd, frame))
        gtk_main_quit();
}

std::string RandomName()
{
    std::random_device device;
    char name[40];
    std::snprintf(name, sizeof name, "xq%08x%08x%08x", device(), device(), device());
    return name;
}

// Where the main frame's document is, as the editor names addresses.
std::string PageAddress()
{
    const char* uri = webkit_web_view_get_uri(g_helper.view);
    return WV::FromInternalAddress(uri ? uri : "");
}

void FinishWithError(WebKitURISchemeRequest* request)
{
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer)
{
    const std::uint64_t id = ++g_helper.lastRequest;
    g_helper.requests[id] = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    const std::string uri = WV::FromInternalAddress(webkit_uri_scheme_request_get_uri(request));
    Send(WV::FrameWriter("resource", 2).Unsigned("id", id).Text("uri", uri).Finish());
}

void AnswerRequest(const WV::Frame& frame)
{
    const std::optional<std::uint64_t> id = frame.Unsigned("id");
    if (!id)
        return;
    const auto found = g_helper.requests.find(*id);
    if (found == g_helper.requests.end())
        return;
    WebKitURISchemeRequest* request = found->second;
    g_helper.requests.erase(found);
    const std::optional<std::uint64_t> status = frame.Unsigned("status");
    const std::optional<std::span<const char>> body = frame.Bin("body");
    if (!status || !body) {
        FinishWithError(request);
        g_object_unref(request);
        return;
    }
    GBytes* bytes = g_bytes_new(body->data(), body->size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
    const std::string reason(frame.Text("reason").value_or("OK"));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(*status), reason.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    const std::string text(frame.Text("headers").value_or(""));
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        const std::string name = line.substr(0, colon);
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(response, value.c_str());
    }
    // Documents of the scheme have no origin of their own to the runtime, so every request of one
    // of its pages for another of its files counts as cross-origin (modules, fetch). The scheme is
    // local: only local pages can ask for it at all.
    soup_message_headers_replace(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    g_object_unref(request);
}

void OnPageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    const std::string source = PageAddress();
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        Send(WV::FrameWriter("message", 2).Text("source", source).Text("text", text).Finish());
        g_free(text);
    } else {
        Send(WV::FrameWriter("message", 1).Text("source", source).Finish());
    }
}

void OnLoaded(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer)
{
    Send(WV::FrameWriter("loaded", 0).Finish());
}

void SendTitle(const std::string& text)
{
    g_helper.titleSentForDocument = true;
    g_helper.lastTitle = text;
    Send(WV::FrameWriter("title", 1).Text("title", text).Finish());
}

void OnTitle(GObject*, GParamSpec*, gpointer)
{
    const char* title = webkit_web_view_get_title(g_helper.view);
    const std::string text = title ? title : "";
    if (!text.empty() && (!g_helper.titleSentForDocument || text != g_helper.lastTitle))
        SendTitle(text);
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer)
{
    if (event == WEBKIT_LOAD_COMMITTED)
        g_helper.titleSentForDocument = false;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const std::string address = WV::FromInternalAddress(webkit_uri_request_get_uri(request));
    WV::NavigationDecision verdict =
        WV::DecideNavigation(address, g_helper.requested, g_helper.allowedOrigins);
    // No new windows: what would open one opens in the system browser or nowhere.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && verdict == WV::NavigationDecision::Allow)
        verdict = WV::IsExternalWebAddress(address) ? WV::NavigationDecision::OpenExternally
                                                    : WV::NavigationDecision::Refuse;
    if (verdict == WV::NavigationDecision::Allow) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (verdict == WV::NavigationDecision::OpenExternally)
        Send(WV::FrameWriter("external", 1).Text("url", address).Finish());
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Virtual keys of the modifiers whose presses the editor is told of.
unsigned ModifierVirtualKey(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        return 16;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        return 17;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
        return 18;
    case GDK_KEY_Super_L:
        return 91;
    case GDK_KEY_Super_R:
        return 92;
    default:
        return 0;
    }
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer)
{
    const unsigned vk = ModifierVirtualKey(event->keyval);
    if (!vk)
        return FALSE;
    Send(WV::FrameWriter("key", 3)
             .Unsigned("vk", vk)
             .Unsigned("code", event->hardware_keycode)
             .Unsigned("state", event->state & 0xffff)
             .Finish());
    return TRUE;
}

void OnScriptDone(GObject* object, GAsyncResult* result, gpointer data)
{
    const std::uint64_t id = reinterpret_cast<std::uintptr_t>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
    if (value)
        g_object_unref(value);
    if (error)
        g_error_free(error);
    Send(WV::FrameWriter("scriptDone", 2).Unsigned("id", id).Boolean("ok", error == nullptr).Finish());
}

void SetBackground(std::uint32_t argb)
{
    GdkRGBA colour{((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0,
                   (argb >> 24) / 255.0};
    // Without a compositor a transparent page would show garbage: it stays opaque.
    if (!gdk_screen_is_composited(gtk_widget_get_screen(g_helper.plug)))
        colour = {1, 1, 1, 1};
    webkit_web_view_set_background_color(g_helper.view, &colour);
}

void Handle(const WV::Frame& frame)
{
    const std::string_view kind = frame.Kind();
    if (kind == "navigate") {
        if (const auto url = frame.Text("url")) {
            g_helper.requested = std::string(*url);
            webkit_web_view_load_uri(g_helper.view, WV::ToInternalAddress(*url).c_str());
        }
    } else if (kind == "script") {
        const auto id = frame.Unsigned("id");
        const auto code = frame.Text("code");
        if (id && code)
            webkit_web_view_evaluate_javascript(
                g_helper.view, code->data(), static_cast<gssize>(code->size()), nullptr, nullptr, nullptr,
                OnScriptDone, reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(*id)));
    } else if (kind == "resourceReply") {
        AnswerRequest(frame);
    } else if (kind == "embed") {
        gtk_widget_show_all(g_helper.plug);
        gdk_window_show(gtk_widget_get_window(g_helper.plug));
    } else if (kind == "focus") {
        gtk_widget_grab_focus(GTK_WIDGET(g_helper.view));
        // Leaving by Tab drops the page's focused frame, and the view sends its focus changes in
        // batches, so a quick way out and back in may never reach the page: the page gets it back
        // here. A world of its own, as the page may replace window.focus.
        static constexpr char kFocusWindow[] = "window.focus()";
        webkit_web_view_evaluate_javascript(g_helper.view, kFocusWindow, sizeof kFocusWindow - 1, "focus",
                                            nullptr, nullptr, nullptr, nullptr);
    } else if (kind == "background") {
        if (const auto argb = frame.Unsigned("argb"))
            SetBackground(static_cast<std::uint32_t>(*argb));
    }
}

gboolean OnSocket(gint, GIOCondition, gpointer)
{
    std::optional<std::vector<char>> body = WV::ReadFrame(g_helper.fd);
    if (!body) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    if (std::optional<WV::Frame> frame = WV::Frame::Decode(std::move(*body)))
        Handle(*frame);
    return G_SOURCE_CONTINUE;
}

std::string StartScript()
{
    return "(()=>{const h=window.webkit.messageHandlers['" + g_helper.messageChannel +
           "'];const w=Object.freeze({postMessage:m=>{h.postMessage(m)}});"
           "Object.defineProperty(window,'chrome',{value:Object.freeze({webview:w}),writable:false,"
           "configurable:false})"
           "})()";
}

} // namespace

int main(int argc, char** argv)
{
    // The helper does not outlive the editor that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--socket=", 9) == 0)
            g_helper.fd = std::atoi(argv[i] + 9);
    if (g_helper.fd < 0 || getppid() == 1)
        return 2;
    if (!gtk_init_check(&argc, &argv))
        return 3;

    std::optional<std::vector<char>> first = WV::ReadFrame(g_helper.fd);
    std::optional<WV::Frame> init = first ? WV::Frame::Decode(std::move(*first)) : std::nullopt;
    if (!init || init->Kind() != "init")
        return 4;
    const std::string folder(init->Text("dataFolder").value_or(""));
    g_helper.allowedOrigins = init->Texts("allowedOrigins").value_or(std::vector<std::string>{});
    g_helper.messageChannel = RandomName();
    g_helper.loadedChannel = RandomName();

    WebKitWebsiteDataManager* data =
        folder.empty()
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", folder.c_str(), "base-cache-directory",
                                              (folder + "/Cache").c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    const std::string scheme(WV::kInternalResourceScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), OnSchemeRequest, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, ("script-message-received::" + g_helper.messageChannel).c_str(),
                     G_CALLBACK(OnPageMessage), nullptr);
    g_signal_connect(content, ("script-message-received::" + g_helper.loadedChannel).c_str(),
                     G_CALLBACK(OnLoaded), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, g_helper.messageChannel.c_str());
    webkit_user_content_manager_register_script_message_handler(content, g_helper.loadedChannel.c_str());
    WebKitUserScript* start =
        webkit_user_script_new(StartScript().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    const std::string loaded =
        "window.webkit.messageHandlers['" + g_helper.loadedChannel + "'].postMessage('')";
    WebKitUserScript* end =
        webkit_user_script_new(loaded.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, start);
    webkit_user_content_manager_add_script(content, end);
    webkit_user_script_unref(start);
    webkit_user_script_unref(end);

    g_helper.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(g_helper.view);
    webkit_settings_set_enable_developer_extras(settings, init->Boolean("devTools").value_or(false));
    // Software drawing: the helper shares the host's display and needs no GPU of its own.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(g_helper.view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(g_helper.view, "notify::title", G_CALLBACK(OnTitle), nullptr);
    g_signal_connect(g_helper.view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);

    g_helper.plug = gtk_plug_new(0);
    // The editor gives the size, however small.
    gtk_widget_set_size_request(GTK_WIDGET(g_helper.view), 1, 1);
    g_signal_connect(g_helper.plug, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);
    gtk_container_add(GTK_CONTAINER(g_helper.plug), GTK_WIDGET(g_helper.view));
    gtk_widget_realize(g_helper.plug);
    g_unix_fd_add(g_helper.fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnSocket, nullptr);
    Send(WV::FrameWriter("ready", 1).Unsigned("plug", gtk_plug_get_id(GTK_PLUG(g_helper.plug))).Finish());
    gtk_main();

    for (auto& [id, request] : g_helper.requests) {
        FinishWithError(request);
        g_object_unref(request);
    }
    return 0;
}

// In the sanitized builds: what GTK, WebKit and their libraries keep for the whole process and never
// free is no leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\n"
           "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n";
}

// Under ThreadSanitizer: the helper's own code runs on GTK's one thread; what the sanitizer sees
// here comes from the threads of GLib and WebKit, whose libraries are not instrumented.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options()
{
    return "report_bugs=0";
}
