/*
 * Runs a palette editor on a virtual X display beside other X clients. The fixture starts the
 * server, installs an X11 platform connected to it as the process's platform support, then opens
 * the editor for a canvas whose palette holds two near-black colours. Tests feed mouse messages
 * straight into the editor's frame and read the outcome from the palette or from another program's
 * output. Waits pump the platform instead of sleeping, so that X events are handled meanwhile.
 */
#include "canvas/designtools/PaletteEditor.h"

#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/PalettePersistence.h"
#include "canvas/native/HostWindow.h"
#include "canvas/widgets/ListBox.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/X11Clipboard.h"
#include "canvas/x11/tests/DispatchingCommand.h"
#include "platform/clipboard/Clipboard.h"
#include "tools/testsupport/XvfbServer.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace PaletteEditorX11Tests {

namespace {

using XqCore::Private::String;

// The editor in its own window on a virtual display: the grab eyedropper takes the colour another
// program drew under the pointer, and the code export reaches another program's clipboard read.
class PaletteEditorX11Threaded : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves `platform` null and TearDown still runs afterwards; its null check keeps
        // that path from swapping and deleting.
        if (server.Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start; the editor is not tested on a display";
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server.Display().c_str());
        ASSERT_TRUE(x11);
        platform = x11.get();
        // `platform` keeps the X11 type for the calls the tests need, while ownership passes from
        // the unique_ptr to the raw `previous`, which TearDown swaps again and deletes.
        previous = x11.release();
        UI::Native::SwapPlatformSupport(previous);
        canvas = std::make_unique<UI::Canvas>();
        canvas->GetPalette()->SetColor(String("Target"), 0xFF000001u);
        canvas->GetPalette()->SetColor(String("Other"), 0xFF000002u);
        UI::PaletteEditor::Show(*canvas, nullptr);
        auto* host = dynamic_cast<UI::Native::HostWindow*>(canvas->GetPaletteEditorHost());
        ASSERT_TRUE(host);
        frame = host->GetFrame();
        editor = dynamic_cast<UI::PaletteEditor*>(frame->GetRootWindow());
        ASSERT_TRUE(editor);
        platform->Sync();
        platform->DispatchEvents();
    }
    void TearDown() override
    {
        // The canvas goes while the X11 platform is still installed, since its editor window lives
        // on that platform.
        canvas.reset();
        if (platform) {
            UI::Native::SwapPlatformSupport(previous);
            delete previous;
        }
    }
    void PressButton(const char* name, UI::MouseMessage down, UI::MouseMessage up, unsigned held)
    {
        // Aims 5 pixels inside the button's top left corner. With the same message for `down` and
        // `up` no release is sent, so the button stays held, as a colour grab needs.
        const UI::Rect r = editor->GetButton(name)->GetFrameRect();
        frame->HandleMouseMessage(down, {r.left + 5, r.top + 5}, held, 0, 0);
        if (up != down)
            frame->HandleMouseMessage(up, {r.left + 5, r.top + 5}, 0, 0, 0);
    }

    X11Test::XvfbServer server;
    UI::Native::PlatformSupportFactoryX11* platform = nullptr;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
    std::unique_ptr<UI::Canvas> canvas;
    UI::Frame* frame = nullptr;
    UI::PaletteEditor* editor = nullptr;
};

TEST_F(PaletteEditorX11Threaded, GrabTakesThePixelAnotherProgramDrew)
{
    // Another program's window at (600, 400), 30 x 30 of orange.
    xcb_connection_t* c = xcb_connect(server.Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // Values must follow the order of the mask bits: background pixel first, then
    // override-redirect, which keeps a window manager out of the placement.
    const std::uint32_t attributes[] = {0xFF8000u, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 600, 400, 30, 30, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      attributes);
    xcb_map_window(c, window);
    // The focus query is a round trip: its reply comes after the server has handled the create and
    // map requests before it. The reply is heap memory that the caller frees.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    UI::ListBox* list = editor->GetListBox();
    const auto target = list->FindItem(String("Target"));
    ASSERT_TRUE(target.valid);
    list->SetItemSelected(target.value, true, false, true);
    PressButton("Color Grab PushButton", UI::LeftMouseDown, UI::LeftMouseDown, UI::LeftButtonModifier);
    ASSERT_EQ(editor->GetEyedropperMode(), UI::PaletteEditor::GrabColor);
    // (615, 415) is the middle of the 30 x 30 window at (600, 400). The moves below carry {0, 0},
    // so the colour has to come from this screen position.
    platform->SetCursorScreenPosition({615, 415});
    // The mapped window shows once the server has drawn its background; move until it does.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (canvas->GetPalette()->GetColor(String("Target")).value != 0xFFFF8000u &&
           std::chrono::steady_clock::now() < end) {
        frame->HandleMouseMessage(UI::MouseMove, {0, 0}, UI::LeftButtonModifier, 0, 0);
        platform->WaitAndDispatch(20);
    }
    EXPECT_EQ(canvas->GetPalette()->GetColor(String("Target")).value, 0xFFFF8000u);
    EXPECT_EQ(canvas->GetPalette()->GetColor(String("Other")).value, 0xFF000002u);
    frame->HandleMouseMessage(UI::LeftMouseUp, {0, 0}, 0, 0, 0);
    EXPECT_EQ(editor->GetEyedropperMode(), UI::PaletteEditor::NoEyedropper);
    xcb_disconnect(c);
}

TEST_F(PaletteEditorX11Threaded, CodeExportIsReadByAnotherProgram)
{
    if (std::system("command -v xclip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is not available; the exported code is not read by another program";
    // Ctrl, Shift and Alt as the last input event left them.
    platform->SetLastEventState(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1);
    PressButton("Save PushButton", UI::RightMouseDown, UI::RightMouseUp, UI::RightButtonModifier);
    const std::string xclip = "DISPLAY=" + server.Display() + " xclip -selection clipboard -o -t UTF8_STRING";
    const std::string expected = UI::PalettePersistence::MakePaletteCode(*canvas->GetPalette()).StdString();
    // The owner of an X11 selection has to answer each read itself, so events are dispatched while
    // xclip runs; simply blocking on it would leave its request unanswered.
    EXPECT_EQ(X11Test::RunWhileDispatching(*platform, xclip), expected);
    // Checks one line literally as well, since `expected` comes from the exporter itself:
    // 0xFF000001 splits into red 0x00, green 0x00, blue 0x01 and alpha 255.
    EXPECT_NE(expected.find("\tSetColor( \"Target\", MakePixel(0x00,0x00,0x01,255) );\r\n"), std::string::npos);
    platform->SetLastEventState(0);
    Platform::Clipboard::Replace({});
}

} // namespace

} // namespace PaletteEditorX11Tests
