/*
 * Checks file and data drops on a host window over XDND, first the parsing of file lists and the
 * naming of formats alone, then whole drags on a real display. A DragSource plays the other
 * program on its own connection and thread: the test sends Enter, then Position, then Drop or
 * Leave, and after a Position or Drop dispatches until the source has counted the reply. Inside
 * its rectangle the DropCatcher takes the drag and reads the offers during OnDrop; elsewhere on
 * the owner window the file signals answer. The source's message list is shared by both threads
 * and guarded by its lock.
 */
#include "canvas/x11/HostWindowDropTarget.h"

#include "canvas/core/Window.h"
#include "canvas/x11/tests/X11OwnerFixture.h"
#include "platform/sysinfo/SystemInfo.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using UI::Point;
using UI::Rect;
using UI::Native::DragTargetsForName;
using UI::Native::ParseDroppedFileList;
using XqCore::Private::String;

std::vector<std::string> Texts(const std::vector<String>& v)
{
    std::vector<std::string> out;
    for (const String& s : v)
        out.push_back(s.StdString());
    return out;
}

TEST(DroppedFileList, KeepsLocalFilesOnlyDecoded)
{
    struct Case {
        const char* list;
        std::vector<std::string> paths; // empty: refused
    };
    // Lines may end in CRLF or LF, and the last one may have no ending. A file URI counts as local
    // when its host is empty, "localhost" or the name passed in, so "studio" drops out. Percent
    // escapes take hex digits of either case, and a broken escape or an encoded NUL discards that
    // one entry while the others stay.
    const Case cases[] = {
        {"file:///tmp/a%20b.wav\r\n", {"/tmp/a b.wav"}},
        {"file://localhost/x.wav\nfile://thishost/y.wav\nfile://studio/z.wav\n", {"/x.wav", "/y.wav"}},
        {"# comment\r\nhttp://example.org/c.wav\r\nfile:///Mix/%C3%A9t%c3%a9.aif", {"/Mix/\xC3\xA9t\xC3\xA9.aif"}},
        {"file:///bad%2\nfile:///bad%zz\nfile:///ok\n", {"/ok"}},
        {"file:///one\0\r\n", {"/one"}},
        {"", {}},
        {"http://example.org/a\nfile://studio/b\n", {}},
        {"file:///nul%00inside\n", {}},
        {"file://", {}},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseDroppedFileList(c.list, "thishost");
        // A refused list and an expected empty vector compare equal here, so the table cannot tell
        // a refusal from a list parsed to no files.
        EXPECT_EQ(parsed ? Texts(*parsed) : std::vector<std::string>{}, c.paths) << c.list;
    }
    // PATH_MAX holds the NUL: 4095 bytes fit, 4096 do not, and nothing is cut short.
    const std::string fits = "file:///" + std::string(4094, 'a');
    ASSERT_TRUE(ParseDroppedFileList(fits, ""));
    EXPECT_EQ(ParseDroppedFileList(fits, "")->front().StdString().size(), 4095u);
    EXPECT_FALSE(ParseDroppedFileList(fits + "a", ""));
    // 100000 files at most.
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "file:///f\n";
    EXPECT_EQ(ParseDroppedFileList(many, "")->size(), 100000u);
    // One entry over the limit refuses the whole list; it is not cut to the first 100000.
    EXPECT_FALSE(ParseDroppedFileList(many + "file:///g\n", ""));
}

TEST(DroppedFileList, FormatsTravelAsTheirSelectionTargets)
{
    // The order is the order of preference: the drop test further down offers both text targets
    // with different contents and expects that of the first.
    EXPECT_EQ(DragTargetsForName(String("String")),
              (std::vector<std::string>{"text/plain;charset=utf-8", "UTF8_STRING"}));
    EXPECT_EQ(DragTargetsForName(String("FilePaths")), std::vector<std::string>{"text/uri-list"});
    // A name without a standard target gets the program's own prefix, so the source in the drop
    // tests has to offer exactly this string.
    EXPECT_EQ(DragTargetsForName(String("Preset")),
              std::vector<std::string>{"application/x-com.korvane.datatypes.Preset"});
}

// A drag source of the test's own on a connection of its own, in a thread of its own because the
// target reads the data while it handles the drop: it owns XdndSelection, answers conversions
// from its offers (an offer of type "INCR" announces an incremental transfer; a target it lacks is
// refused) and keeps the XDND messages it receives.
class DragSource {
public:
    // The type is stored as a name, not an atom, so tests compare strings; the five words stay as
    // they came in the client message.
    struct Message {
        std::string type;
        std::array<std::uint32_t, 5> data;
    };

    DragSource(const std::string& display, std::map<std::string, std::string> offers)
        : m_connection(xcb_connect(display.c_str(), nullptr)), m_offers(std::move(offers))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_connection, m_window, Atom("XdndSelection"), XCB_CURRENT_TIME);
        // The types follow the map's key order, which puts "UTF8_STRING" before
        // "text/plain;charset=utf-8". A target that simply took the first text type offered would
        // therefore read the wrong one.
        std::vector<std::uint32_t> types;
        for (const auto& [target, bytes] : m_offers)
            types.push_back(Atom(target.c_str()));
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, Atom("XdndTypeList"), XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(types.size()), types.data());
        m_types = types;
        // Waiting for any reply proves that the server has handled the requests before it. Without
        // this, the target could act on an Enter before the selection has an owner or the type
        // list exists.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        // The thread starts last because Run uses the connection and the offers at once; after
        // this point the offers are only read, so they need no lock.
        m_thread = std::thread([this] { Run(); });
    }
    ~DragSource()
    {
        // Run looks at the flag between polls, at most about 2 ms apart while idle. The join has
        // to come before the disconnect, since the thread uses the connection until it returns.
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_connection);
    }

    std::uint32_t Atom(const char* name)
    {
        // The 0 asks the server to create the atom if it does not exist yet, so names work
        // whichever side uses them first. A failed request gives 0, the null atom. Both the test
        // thread and Run call this; xcb allows one connection to be used from several threads.
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const std::uint32_t atom = r ? r->atom : 0;
        std::free(r);
        return atom;
    }
    void Send(std::uint32_t target, const char* type, std::array<std::uint32_t, 4> rest)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = target;
        e.type = Atom(type);
        // Word 0 of the XDND messages sent here is the source's window, which the target needs for
        // its replies. The caller's four values land in words 1 to 4, so the time of an XdndDrop,
        // second in `rest`, becomes word 2.
        e.data.data32[0] = m_window;
        for (int i = 0; i < 4; ++i)
            e.data.data32[i + 1] = rest[static_cast<std::size_t>(i)];
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events that client selected.
        xcb_send_event(m_connection, 0, target, 0, reinterpret_cast<const char*>(&e));
        xcb_flush(m_connection);
    }
    // XdndEnter listing the offers (on the window when more than three), version 5.
    void Enter(std::uint32_t target)
    {
        const bool many = m_types.size() > 3;
        // The top byte of word 1 is the protocol version and bit 0 says that the list is on the
        // window: four offers give 0x05000001 and three empty slots, two give 0x05000000 with
        // their atoms in words 2 and 3.
        std::array<std::uint32_t, 4> rest{(5u << 24) | (many ? 1u : 0u), 0, 0, 0};
        for (std::size_t i = 0; !many && i < m_types.size(); ++i)
            rest[i + 1] = m_types[i];
        Send(target, "XdndEnter", rest);
    }
    void Position(std::uint32_t target, Point root, const char* action = "XdndActionCopy")
    {
        // Root coordinates share one word, x in the upper half: (130, 90) becomes 130 * 65536 + 90
        // = 8519770.
        Send(target, "XdndPosition",
             {0, (static_cast<std::uint32_t>(root.x) << 16) | static_cast<std::uint32_t>(root.y), XCB_CURRENT_TIME,
              Atom(action)});
    }
    std::vector<Message> Received()
    {
        // The caller gets a copy, so it can walk the list while the thread goes on appending.
        std::lock_guard lock(m_lock);
        return m_received;
    }
    std::size_t Count(const std::string& type)
    {
        std::size_t n = 0;
        for (const Message& m : Received())
            n += m.type == type;
        return n;
    }
    Message Last(const std::string& type)
    {
        const std::vector<Message> all = Received();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->type == type)
                return *it;
        // No match gives a record of zeros, in which the accept bit reads as clear. Tests
        // therefore wait for the message count before they look at a word.
        return {};
    }

private:
    std::string Name(std::uint32_t atom)
    {
        xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr);
        // The name in the reply has no terminating NUL, so the length has to come from the reply
        // as well.
        std::string name = r ? std::string(xcb_get_atom_name_name(r), static_cast<std::size_t>(xcb_get_atom_name_name_length(r))) : "";
        std::free(r);
        return name;
    }
    void Run()
    {
        // Polling with a short sleep, not a blocking wait, lets the loop see m_stop when no event
        // arrives.
        while (!m_stop) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_connection);
            if (!e) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            // The server sets the top bit on events sent by another client, as the target's XDND
            // replies are; without the mask they would match no kind.
            const std::uint8_t kind = e->response_type & 0x7F;
            if (kind == XCB_SELECTION_REQUEST) {
                const auto* r = reinterpret_cast<const xcb_selection_request_event_t*>(e);
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.requestor = r->requestor;
                notify.selection = r->selection;
                notify.target = r->target;
                notify.time = r->time;
                const auto offer = m_offers.find(Name(r->target));
                if (offer != m_offers.end()) {
                    // An incremental offer is answered by a property of type INCR with one 32-bit
                    // number, the announced size of 1 << 20 bytes. No data follows it, so a reader
                    // that accepted the announcement would wait in vain.
                    const bool incremental = offer->second == "INCR";
                    const std::uint32_t size = 1u << 20;
                    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, r->requestor, r->property,
                                        incremental ? Atom("INCR") : r->target, incremental ? 32 : 8,
                                        incremental ? 1u : static_cast<std::uint32_t>(offer->second.size()),
                                        incremental ? static_cast<const void*>(&size) : offer->second.data());
                    // The property is named only after it has been written. For a target that is
                    // not offered it stays 0, which is how a selection owner refuses a conversion.
                    notify.property = r->property;
                }
                xcb_send_event(m_connection, 0, r->requestor, 0, reinterpret_cast<const char*>(&notify));
                xcb_flush(m_connection);
            } else if (kind == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                // Resolving the name is a round trip to the server, so it happens before the lock
                // is taken.
                Message message{Name(m->type), {}};
                std::memcpy(message.data.data(), m->data.data32, sizeof message.data);
                std::lock_guard lock(m_lock);
                m_received.push_back(message);
            }
            std::free(e);
        }
    }

    xcb_connection_t* m_connection;
    std::map<std::string, std::string> m_offers;
    std::vector<std::uint32_t> m_types;
    std::uint32_t m_window = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<Message> m_received;
    std::thread m_thread;
};

// A canvas window that takes "String" and "Preset" drops and reads what it is offered.
class DropCatcher : public UI::Window {
public:
    DropCatcher(UI::Frame* frame, Rect r) : UI::Window(frame, nullptr, String("Drops"))
    {
        // Rect edges are inclusive: {20, 79, 10, 59} covers 60 by 50 pixels from (20, 10).
        SetGeometry(r.left, r.top, r.Width(), r.Height());
        SetAcceptedDropTypes({String("String"), String("Preset")});
    }
    std::uint32_t OnDragEnter(Point p, UI::Native::DragInfo& drag) override
    {
        log.push_back("enter " + std::to_string(p.x) + "," + std::to_string(p.y));
        return UI::Window::OnDragEnter(p, drag);
    }
    void OnDragLeave() override { log.push_back("leave"); }
    bool OnDrop(Point, UI::Native::DragInfo& drag) override
    {
        formats = Texts({drag.GetAvailableFormats().begin(), drag.GetAvailableFormats().end()});
        String t;
        // The offers are fetched from inside the drop handler, while the source's thread answers.
        // Each field is assigned anew at every drop, so a failed read does not leave the last
        // drop's flags standing.
        textRead = drag.GetString(String("String"), t);
        text = t.StdString();
        bytesRead = drag.GetBytes(String("Preset"), bytes);
        size = drag.GetDataSize(String("Preset"));
        std::uint8_t three[3] = {};
        std::uint8_t four[4] = {};
        // The buffer must match the data exactly: three bytes of payload fill the array of three
        // and are refused for the array of four.
        intoThree = drag.GetBytesInto(String("Preset"), three);
        intoFour = drag.GetBytesInto(String("Preset"), four);
        log.push_back("drop");
        return true;
    }
    std::vector<std::string> log;
    std::vector<std::string> formats;
    bool textRead = false, bytesRead = false, intoThree = false, intoFour = false;
    std::string text;
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
};

std::string Sized(const std::string& payload, std::uint64_t announced)
{
    // Private data travels behind an eight-byte length, lowest byte first. Sized("abc", 1000)
    // gives E8 03, six zero bytes and then "abc", 11 bytes in all, so the announced length can be
    // made to lie about the payload.
    std::string block(8, '\0');
    for (int i = 0; i < 8; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<char>((announced >> (8 * i)) & 0xFF);
    return block + payload;
}

class X11DropThreadedTest : public X11Test::OwnerWindowTest {
protected:
    // The owner's corner is at (100, 50) on the root window. Tests write positions as that corner
    // plus a point in the window, so {100 + 30, 50 + 40} means (30, 40) inside.
    Rect OwnerRect() const override { return {100, 299, 50, 199}; }
    void PopulateOwner(UI::Frame* frame) override { catcher = new DropCatcher(frame, {20, 79, 10, 59}); }

    std::uint32_t Target() const { return owner->GetWindowId(); }
    // Dispatches here until the source has `count` messages of the type.
    bool AwaitMessages(DragSource& source, const std::string& type, std::size_t count)
    {
        // The count runs from the source's creation, so a second wait on the same source has to
        // ask for 2.
        return DispatchUntil([&] { return source.Count(type) >= count; });
    }

    DropCatcher* catcher = nullptr;
};

TEST_F(X11DropThreadedTest, TextAndBytesReachTheWindowUnderThePointerWhole)
{
    DragSource source(server->Display(), {{"text/plain;charset=utf-8", "Gr\xC3\xBC\xC3\x9F" "e, world!"},
                                          {"UTF8_STRING", "other"},
                                          {"application/x-com.korvane.datatypes.Preset", Sized("abc", 3)},
                                          {"image/png", "png"}});
    source.Enter(Target());
    // Outside the catcher: nothing takes it.
    source.Position(Target(), {100 + 150, 50 + 100});
    ASSERT_TRUE(AwaitMessages(source, "XdndStatus", 1));
    EXPECT_EQ(source.Last("XdndStatus").data[0], Target());
    // Bit 0 of word 1 in XdndStatus says whether a drop would be taken here. (150, 100) lies right
    // of and below the catcher, which ends at (79, 59).
    EXPECT_EQ(source.Last("XdndStatus").data[1] & 1u, 0u);
    source.Position(Target(), {100 + 30, 50 + 40});
    ASSERT_TRUE(AwaitMessages(source, "XdndStatus", 2));
    EXPECT_EQ(source.Last("XdndStatus").data[1] & 1u, 1u);
    EXPECT_EQ(source.Last("XdndStatus").data[4], source.Atom("XdndActionCopy"));

    source.Send(Target(), "XdndDrop", {0, XCB_CURRENT_TIME, 0, 0});
    ASSERT_TRUE(AwaitMessages(source, "XdndFinished", 1));
    EXPECT_EQ(source.Last("XdndFinished").data[1], 1u);
    // The point is in the host window's coordinates: root (130, 90) less the corner (100, 50),
    // with the catcher's own corner not taken off. The earlier position outside left no entry, and
    // a drop is not followed by a leave.
    EXPECT_EQ(catcher->log, (std::vector<std::string>{"enter 30,40", "drop"}));
    // Both text targets come out as the one format "String", and the image type, which stands for
    // no known format, is left out.
    EXPECT_EQ(catcher->formats, (std::vector<std::string>{"Preset", "String"}));
    ASSERT_TRUE(catcher->textRead);
    EXPECT_EQ(catcher->text, "Gr\xC3\xBC\xC3\x9F" "e, world!") << "the last character is kept";
    ASSERT_TRUE(catcher->bytesRead);
    EXPECT_EQ(catcher->bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(catcher->size, 3u);
    EXPECT_TRUE(catcher->intoThree);
    EXPECT_FALSE(catcher->intoFour);
}

TEST_F(X11DropThreadedTest, MalformedOrOversizedDataIsRefused)
{
    struct Case {
        std::string text;
        std::string preset;
    };
    // A length past the block (with the text sent in increments, as large data is), a block
    // shorter than the length field, and bytes sent in increments.
    const Case cases[] = {{"INCR", Sized("abc", 1000)}, {"ok", "short"}, {"ok", "INCR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset.size());
        std::map<std::string, std::string> offers{{"application/x-com.korvane.datatypes.Preset", c.preset}};
        offers.emplace("UTF8_STRING", c.text);
        // Each case has a new source, so its message counts start at zero and the selection
        // changes owner.
        DragSource source(server->Display(), offers);
        catcher->log.clear();
        source.Enter(Target());
        source.Position(Target(), {100 + 30, 50 + 40});
        ASSERT_TRUE(AwaitMessages(source, "XdndStatus", 1));
        source.Send(Target(), "XdndDrop", {0, XCB_CURRENT_TIME, 0, 0});
        ASSERT_TRUE(AwaitMessages(source, "XdndFinished", 1));
        // Formats are judged one by one: in the last two cases the text "ok" is read although the
        // preset beside it is refused.
        EXPECT_EQ(catcher->textRead, c.text != "INCR");
        EXPECT_FALSE(catcher->bytesRead);
        EXPECT_EQ(catcher->size, 0u);
        EXPECT_FALSE(catcher->intoThree);
    }
}

TEST_F(X11DropThreadedTest, FilesDroppedOutsideTheWindowsReachTheHost)
{
    owner->EnableFileDrop();
    std::vector<Point> over;
    std::vector<std::vector<std::string>> dropped;
    int left = 0;
    owner->FileDragOverSignal.Connect(*owner, [&](Point p) { over.push_back(p); });
    owner->FilesDroppedSignal.Connect(*owner, [&](std::vector<String> files) { dropped.push_back(Texts(files)); });
    owner->FileDragLeftSignal.Connect(*owner, [&] { ++left; });
    const std::string host = XqPlatform::SysInfo::HostName();
    {
        // The block ends the source before the next one is made, which gives up the selection and
        // its window.
        DragSource source(server->Display(),
                          {{"text/uri-list", "file:///tmp/a%20b.wav\r\n# a comment\r\nhttp://example.org/c.wav\r\n"
                                             "file://studio/mix/d.aif\r\nfile://" +
                                                 host + "/e.aif\r\nfile://localhost/f.aif"}});
        source.Enter(Target());
        source.Position(Target(), {100 + 150, 50 + 100});
        ASSERT_TRUE(AwaitMessages(source, "XdndStatus", 1));
        EXPECT_EQ(source.Last("XdndStatus").data[1] & 1u, 1u);
        // The signal carries window coordinates, root (250, 150) less the corner (100, 50).
        EXPECT_EQ(over, std::vector<Point>{(Point{150, 100})});
        source.Send(Target(), "XdndDrop", {0, XCB_CURRENT_TIME, 0, 0});
        ASSERT_TRUE(AwaitMessages(source, "XdndFinished", 1));
        EXPECT_EQ(source.Last("XdndFinished").data[1], 1u);
        EXPECT_EQ(source.Last("XdndFinished").data[2], source.Atom("XdndActionCopy"));
    }
    // Accepted files keep the list's order. The comment, the web address and the file on "studio"
    // are passed over without spoiling the rest, and this machine's own name counts as local.
    EXPECT_EQ(dropped, (std::vector<std::vector<std::string>>{{"/tmp/a b.wav", "/e.aif", "/f.aif"}}));
    EXPECT_EQ(left, 0);

    // Nothing local in the list: refused, and the drag ends as a leave.
    {
        DragSource source(server->Display(), {{"text/uri-list", "file://studio/mix/d.aif\r\n"}});
        source.Enter(Target());
        source.Position(Target(), {100 + 150, 50 + 100});
        ASSERT_TRUE(AwaitMessages(source, "XdndStatus", 1));
        source.Send(Target(), "XdndDrop", {0, XCB_CURRENT_TIME, 0, 0});
        ASSERT_TRUE(AwaitMessages(source, "XdndFinished", 1));
        // The refusal comes with the reply to the drop, in bit 0 of word 1, and no file signal is
        // sent: the count of drops below stays at 1.
        EXPECT_EQ(source.Last("XdndFinished").data[1], 0u);
    }
    EXPECT_EQ(dropped.size(), 1u);
    EXPECT_EQ(left, 1);

    // A leave after a file drag that no window took, and a drag of text alone, which the host
    // does not take outside the windows.
    {
        DragSource source(server->Display(), {{"text/uri-list", "file:///x"}});
        source.Enter(Target());
        source.Position(Target(), {100 + 150, 50 + 100});
        ASSERT_TRUE(AwaitMessages(source, "XdndStatus", 1));
        source.Send(Target(), "XdndLeave", {0, 0, 0, 0});
        ASSERT_TRUE(DispatchUntil([&] { return left == 2; }));
    }
    {
        DragSource source(server->Display(), {{"UTF8_STRING", "text"}});
        source.Enter(Target());
        source.Position(Target(), {100 + 150, 50 + 100});
        ASSERT_TRUE(AwaitMessages(source, "XdndStatus", 1));
        // With files the same spot was accepted, so the answer depends on the offered types as
        // well as the place.
        EXPECT_EQ(source.Last("XdndStatus").data[1] & 1u, 0u);
    }
}

} // namespace
