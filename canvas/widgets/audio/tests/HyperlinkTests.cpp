/*
 * Drives a link control through mouse, key, property and palette calls and checks its clicks,
 * size, drawing and the address it opens. LinkScene puts one link on a frame and counts its
 * Clicked signal, while a FakeOpener, where a test has one, records what would have been opened.
 * The steps of a test share one link, so the outcome of a step can depend on those before it. The
 * last test builds the link and the divider by class name through the window factory.
 */
#include "canvas/widgets/audio/Hyperlink.h"

#include "canvas/core/WindowFactory.h"
#include "canvas/widgets/audio/AudioWidgetClasses.h"
#include "canvas/widgets/audio/MarigalDivider.h"

#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "tools/testsupport/FakeOpener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace HyperlinkTests {

namespace {

using UI::Hyperlink;
using UI::Point;
using WidgetTest::checked_value;
using WidgetTest::String;
using XqTest::FakeOpener;

struct LinkScene : WidgetTest::WidgetScene {
    Hyperlink* link;
    int clicks = 0;
    explicit LinkScene(const char* url = "", const char* key = "")
        : link(new Hyperlink(&frame, nullptr, String("link"), String("Link"), String(url), String(key)))
    {
        link->Clicked.Connect(*link, [this] { ++clicks; });
    }
    // This body runs before the base is destroyed, so the link goes while the frame it was built
    // on still exists.
    ~LinkScene() { delete link; }
};

TEST(HyperlinkThreaded, ClickedAndOpenedOnlyByAReleaseInsideOrTheKeypadEnter)
{
    FakeOpener opener;
    LinkScene s("https://example.invalid/outside");
    // The steps run in order on one link: the press in the second is what makes the release in the
    // third count as handled. The text is 4 x 7 = 28 pixels wide, so x = 40 is outside.
    struct Step {
        const char* what;
        enum { Press, Release, Key } kind;
        Point at;
        int key;
        bool handled;
        int clicks;
    } steps[] = {
        {"a release without a press is not handled", Step::Release, {3, 3}, 0, false, 0},
        {"press inside", Step::Press, {3, 3}, 0, true, 0},
        {"released outside: handled, no activation", Step::Release, {40, 3}, 0, true, 0},
        {"Return does not activate by default", Step::Key, {}, 13, false, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        bool handled = false;
        if (step.kind == Step::Press)
            handled = s.link->OnLeftMouseDown(step.at, 0);
        else if (step.kind == Step::Release)
            handled = s.link->OnLeftMouseUp(step.at, 0);
        else
            handled = s.link->OnKeyDown(step.key, 0, false);
        EXPECT_EQ(handled, step.handled);
        EXPECT_EQ(s.clicks, step.clicks);
    }
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);

    // An empty URL only emits the signal; the "URL" property cannot empty it.
    s.link->SetURL(String());
    ASSERT_TRUE(s.link->OnLeftMouseDown({1, 1}, 0));
    // The link is 28 x 12, so {27, 11} is the last pixel still inside.
    EXPECT_TRUE(s.link->OnLeftMouseUp({27, 11}, 0));
    EXPECT_EQ(s.clicks, 1);
    s.link->SetValue<String>(String("URL"), String("https://example.invalid/link"));
    s.link->SetValue<String>(String("URL"), String());
    EXPECT_EQ(s.link->GetURL(), String("https://example.invalid/link"));

    EXPECT_TRUE(s.link->OnKeyDown(4096, 0, false));
    EXPECT_EQ(s.clicks, 2);
    EXPECT_EQ(opener.AwaitLine("https://example.invalid/link"), "https://example.invalid/link\n")
        << "opened once, and nothing for the other steps";
}

TEST(HyperlinkThreaded, SizesToItsTextOrImageAndDrawsTheTextOverTheImage)
{
    LinkScene s;
    // The recording font: 7 pixels a character, 12 high.
    EXPECT_EQ(s.link->Width(), 28);
    EXPECT_EQ(s.link->Height(), 12);
    s.link->SetText(String("Longer"));
    EXPECT_EQ(s.link->Width(), 42);

    s.link->SetImage(UI::DIBits::Create({20, 10}, 0xFF10A040u));
    EXPECT_EQ(s.link->Width(), 20);
    EXPECT_EQ(s.link->Height(), 10);
    auto dc = WidgetTest::DrawInto(s.link, {20, 10});
    // The top byte is forced on before comparing, so only the colour counts and not the alpha left
    // in the buffer.
    EXPECT_EQ(dc->GetBuffer()->bits[5 * dc->GetBuffer()->stride + 5] | 0xFF000000u, 0xFF10A040u);
    ASSERT_EQ(s.font->drawn.size(), 1u);
    EXPECT_EQ(s.font->drawn[0].at, (Point{0, 0}));
    EXPECT_EQ(s.font->drawn[0].text, "Longer");
    EXPECT_EQ(s.font->drawn[0].colour, 0xFF0000FFu);
}

TEST(HyperlinkThreaded, AutoSizeByImageLocationKeepsAFixedSize)
{
    LinkScene s;
    ControlTest::ImageFolder images{"picture.png 30 20 ff0000ff\n"};
    s.link->SetValue<bool>(String("Auto-size when Image is changed"), true);
    s.link->SetValue<String>(String("Image Location"), String("picture.png"));
    // SetImage resized the link in the test above; here the size stays at 28 x 12. The non-null
    // image shows that the load did happen and the size was not kept merely for want of an image.
    ASSERT_NE(s.link->GetImage(), nullptr);
    EXPECT_EQ(s.link->GetImage()->GetWidth(), 30);
    EXPECT_EQ(s.link->Width(), 28) << "fixed by the text size at construction";
    EXPECT_EQ(s.link->Height(), 12);
}

TEST(HyperlinkThreaded, AColourKeyFollowsThePaletteAndAnUnknownKeyHidesTheText)
{
    LinkScene unknown("", "LinkColour");
    EXPECT_EQ(unknown.link->GetTextColor(), 0u);
    WidgetTest::DrawInto(unknown.link, {28, 12});
    ASSERT_EQ(unknown.font->drawn.size(), 1u);
    // The text is still drawn once, but with alpha 0, so an unknown key makes it invisible and
    // does not fall back to a default colour.
    EXPECT_EQ(unknown.font->drawn[0].alpha, 0);

    unknown.canvas.SetPaletteColor(String("LinkColour"), 0xFF30C0F0u);
    unknown.link->OnPaletteChanged();
    EXPECT_EQ(unknown.link->GetTextColor(), 0xFF30C0F0u);

    unknown.link->SetValue<unsigned int>(String("Text Color"), 0xFF112233u);
    EXPECT_EQ(unknown.link->GetTextColor(), 0xFF112233u);
}

TEST(HyperlinkThreaded, LayoutsMakeItAndTheDividerByClassName)
{
    // The class names have to be registered before the factory can create windows by them.
    UI::InstallAudioWidgets();
    WidgetTest::WidgetScene s;
    // The unique_ptrs are declared after the scene, so the windows are destroyed before their
    // parent frame.
    std::unique_ptr<UI::Window> link(
        s.canvas.GetWindowFactory().CreateWindow(String("Hyperlink"), &s.frame, String("About")));
    ASSERT_NE(dynamic_cast<Hyperlink*>(link.get()), nullptr);
    EXPECT_TRUE(static_cast<Hyperlink*>(link.get())->GetURL().IsEmpty());
    std::unique_ptr<UI::Window> rule(
        s.canvas.GetWindowFactory().CreateWindow(String("Marigal Divider"), &s.frame, String("Rule")));
    EXPECT_NE(dynamic_cast<UI::MarigalDivider*>(rule.get()), nullptr);
}

} // namespace

} // namespace HyperlinkTests
