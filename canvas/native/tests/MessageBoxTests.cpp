/*
 * Runs the message box functions against the headless platform, which records each box and takes
 * the pressed button from a callback. A test sets that callback, shows boxes through the public
 * functions, and compares results, style bits, owner and texts. The last test looks from inside
 * the callback at which windows are enabled while a box is up, and checks that their state is
 * restored afterwards.
 */
#include "canvas/native/MessageBox.h"
#include "canvas/native/tests/HeadlessFixture.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace UI::Native;
using XqCore::Private::String;

namespace {

class MessageBoxTest : public NativeTest::HeadlessTest {
protected:
    // Answers every box with `button`.
    void Answer(int button)
    {
        platform->SetMessageBoxAnswerer(
            [button](const PlatformSupportFactoryHeadless::MessageBoxRecord&) { return button; });
    }
    // Taking the records also empties the platform's list, so a size of 1 shows that the row just
    // run put up exactly one box. If there is none, the value returned matches no row's style, and
    // back() is not called on an empty vector.
    std::uint32_t LastStyle()
    {
        const auto boxes = platform->TakeMessageBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? 0xFFFFFFFFu : boxes.back().style;
    }
};

} // namespace

TEST_F(MessageBoxTest, StylesAndResults)
{
    const String c("Caption"), t("Text");
    struct Case {
        const char* name;
        std::function<int()> show; // the result as a number: 1 true, 0 false, 2 cancelled
        int button;
        std::uint32_t style;
        int result;
    };
    bool cancelled = false;
    // Folds the bool result and the cancelled flag into one number. A yes that comes together with
    // cancelled gives -1, which no row expects, so that contradiction fails. The three parameters
    // are captured by value because the returned lambda outlives this call.
    const auto yesNoCancel = [&](int defaultButton, MessageBoxModality m, MessageBoxIcon i) {
        return [&, defaultButton, m, i] {
            const bool yes = ShowYesNoCancelMessageBox(cancelled, nullptr, c, t, defaultButton, m, i);
            return cancelled ? (yes ? -1 : 2) : (yes ? 1 : 0);
        };
    };
    // Buttons have their Win32 numbers: 1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No; 0 means that no
    // button was chosen. The style adds up button set, icon, default button and modality: 0x2123
    // is 0x3 yes/no/cancel, 0x20 question, 0x100 second button and 0x2000 task modal. The default
    // button of a yes/no/cancel box counts from zero, and 5 acts like 2, giving 0x200 for the
    // third.
    const Case cases[] = {
        {"ok, hand",
         [&] {
             ShowMessageBox(nullptr, c, t, ApplicationModal, Hand);
             return 0;
         },
         1, 0x10, 0},
        {"ok, task modal asterisk",
         [&] {
             ShowMessageBox(nullptr, c, t, TaskModal, Asterisk);
             return 0;
         },
         0, 0x2040, 0},
        {"ok, system modal exclamation",
         [&] {
             ShowMessageBox(nullptr, c, t, SystemModal, Exclamation);
             return 0;
         },
         1, 0x1030, 0},
        {"ok, icon out of range",
         [&] {
             // An unknown icon value adds no icon bits, and the box is shown all the same.
             ShowMessageBox(nullptr, c, t, ApplicationModal, MessageBoxIcon(5));
             return 0;
         },
         1, 0x0, 0},
        {"ok cancel: ok", [&] { return int(ShowOkCancelMessageBox(nullptr, c, t)); }, 1, 0x21, 1},
        {"ok cancel: cancel", [&] { return int(ShowOkCancelMessageBox(nullptr, c, t)); }, 2, 0x21, 0},
        {"ok cancel: failed", [&] { return int(ShowOkCancelMessageBox(nullptr, c, t)); }, 0, 0x21, 0},
        {"yes no, no default, question",
         [&] { return int(ShowYesNoMessageBox(nullptr, c, t, true, Question)); }, 6, 0x124, 1},
        {"yes no, plain: no", [&] { return int(ShowYesNoMessageBox(nullptr, c, t, false, NoIcon)); }, 7, 0x4,
         0},
        {"yes no cancel: yes", yesNoCancel(0, ApplicationModal, NoIcon), 6, 0x3, 1},
        {"yes no cancel: no, second default", yesNoCancel(1, TaskModal, Question), 7, 0x2123, 0},
        {"yes no cancel: cancel, third default", yesNoCancel(5, ApplicationModal, Hand), 2, 0x213, 2},
        {"yes no cancel: closed or failed", yesNoCancel(2, SystemModal, NoIcon), 0, 0x1203, 2},
        {"retry cancel: retry", [&] { return int(ShowRetryCancelMessageBox(c, t)); }, 4, 0x1035, 1},
        {"retry cancel: cancel", [&] { return int(ShowRetryCancelMessageBox(c, t)); }, 2, 0x1035, 0},
    };
    for (const Case& k : cases) {
        Answer(k.button);
        EXPECT_EQ(k.show(), k.result) << k.name;
        EXPECT_EQ(LastStyle(), k.style) << k.name;
    }
}

TEST_F(MessageBoxTest, TheBoxGetsItsOwnerAndTextsAndBadTextShowsEmpty)
{
    NativeWindow owner = platform->CreateNativeWindow();
    Answer(6);
    EXPECT_TRUE(
        ShowYesNoMessageBox(owner, String("Replace?"), String("A file \xC3\xA9 exists"), false, Question));
    // A lone lead byte C3 and the encoded surrogate ED A0 80 are not valid UTF-8. The whole text
    // is dropped, with its readable part, but the box still appears. The é above is valid and
    // arrives unchanged.
    ShowMessageBox(owner, String("Bad \xC3"), String("\xED\xA0\x80 surrogate"), ApplicationModal, NoIcon);
    const auto boxes = platform->TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].caption, "Replace?");
    EXPECT_EQ(boxes[0].text, "A file \xC3\xA9 exists");
    EXPECT_EQ(boxes[1].caption, "");
    EXPECT_EQ(boxes[1].text, "");
}

TEST_F(MessageBoxTest, OtherWindowsTakeNoInputWhileTheBoxIsUp)
{
    NativeWindow owner = platform->CreateNativeWindow();
    NativeWindow other = platform->CreateNativeWindow();
    // Disabled before any box is shown, so it must stay disabled afterwards: a box may enable
    // again just those windows it has disabled itself.
    NativeWindow off = platform->CreateNativeWindow({.enabled = false});
    // Destroyed while the outer box is up, so restoring the windows has to cope with one that is
    // gone.
    NativeWindow doomed = platform->CreateNativeWindow();
    const auto enabled = [&](std::vector<NativeWindow> windows) {
        std::vector<bool> out;
        for (NativeWindow w : windows)
            out.push_back(platform->IsWindowEnabled(w));
        return out;
    };
    std::vector<bool> during, nested;
    platform->SetMessageBoxAnswerer([&](const PlatformSupportFactoryHeadless::MessageBoxRecord& box) {
        // The inner box comes back into this same callback. Without the check of the caption and
        // the early return, it would open inner boxes without end.
        if (box.caption == "inner") {
            nested = enabled({owner, other, off});
            return 1;
        }
        during = enabled({owner, other, off, doomed});
        platform->DestroyNativeWindow(doomed);
        // A box from inside the first: the owner is kept from input now, and enabled afterwards.
        ShowMessageBox(nullptr, String("inner"), String(), ApplicationModal, NoIcon);
        return 1;
    });
    ShowMessageBox(owner, String("outer"), String(), ApplicationModal, NoIcon);
    // The outer box names an owner, which is left enabled here while the others are disabled. The
    // inner box has no owner, so that window is disabled too.
    EXPECT_EQ(during, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(nested, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(enabled({owner, other, off}), (std::vector<bool>{true, true, false}));

    platform->SetMessageBoxAnswerer([](const PlatformSupportFactoryHeadless::MessageBoxRecord&) -> int {
        throw std::runtime_error("box failed");
    });
    // The exception has to reach the caller, and the windows must be enabled again on this path as
    // well, so restoring them cannot depend on a normal return.
    EXPECT_THROW(ShowRetryCancelMessageBox(String("c"), String("t")), std::runtime_error);
    EXPECT_EQ(enabled({owner, other, off}), (std::vector<bool>{true, true, false}));
}
