/*
 * Builds message box dialogs from style bits and checks their buttons, their answers to Escape and
 * Accept, and their layout, then that a box keeps its first answer. Each dialog is created under a
 * frame on a canvas, opened, and answered through a key event, Accept, Choose or Cancel. GetResult
 * stays empty until one of these gives an answer.
 */
#include "canvas/native/MessageBoxDialog.h"

#include "canvas/core/Canvas.h"
#include "canvas/native/MessageBox.h"
#include "canvas/native/tests/HeadlessFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace UI::Native::MessageBoxStyle;
namespace Result = UI::Native::MessageBoxResult;
using XqCore::Private::String;

namespace {

class MessageBoxDialogTest : public NativeTest::HeadlessTest {};

TEST_F(MessageBoxDialogTest, StylesGiveTheirButtonsDefaultAndCancelAnswer)
{
    struct Case {
        std::uint32_t style;
        std::vector<std::string> labels;
        int enter;  // what Enter chooses: the default button
        // Empty for Yes/No boxes, which have no button that could stand for cancelling.
        std::optional<int> escape;
    };
    const Case cases[] = {
        {Ok | IconHand, {"OK"}, Result::Ok, Result::Ok},
        {OkCancel | IconQuestion, {"OK", "Cancel"}, Result::Ok, Result::Cancel},
        {YesNoCancel | DefaultButton2, {"Yes", "No", "Cancel"}, Result::No, Result::Cancel},
        {YesNoCancel | DefaultButton3, {"Yes", "No", "Cancel"}, Result::Cancel, Result::Cancel},
        {YesNo | DefaultButton2, {"Yes", "No"}, Result::No, std::nullopt},
        // A third default where there are two buttons falls back to the first.
        {YesNo | DefaultButton3, {"Yes", "No"}, Result::Yes, std::nullopt},
        {RetryCancel | IconExclamation | SystemModalFlag, {"Retry", "Cancel"}, Result::Retry, Result::Cancel},
    };
    for (const Case& c : cases) {
        UI::Canvas canvas;
        UI::Frame frame(&canvas);
        // The box is read again after it has closed, for its result and its layout, so closing
        // must not destroy it.
        auto* box = new UI::Native::MessageBoxDialog(&frame, String("C"), String("one\ntwo"), c.style, nullptr);
        std::vector<std::string> labels;
        for (auto* button : box->GetButtons())
            labels.push_back(button->GetLabel().StdString());
        EXPECT_EQ(labels, c.labels) << c.style;
        EXPECT_EQ(box->GetCancelResult(), c.escape) << c.style;
        box->Open();
        ASSERT_TRUE(box->IsOpen());
        // 27 is Escape. It counts as handled even in a Yes/No box, where it gives no answer.
        EXPECT_EQ(box->OnDialogKeyDown(27, 0, false), true);
        EXPECT_EQ(box->GetResult(), c.escape) << c.style;
        // The Yes/No rows get here, since Escape has closed the others. Accept then takes the
        // default button.
        if (!box->GetResult()) {
            EXPECT_TRUE(box->IsOpen()) << "a box without a cancel answer stays up";
            box->Accept();
            EXPECT_EQ(box->GetResult(), c.enter) << c.style;
        }
        EXPECT_FALSE(box->IsOpen());
        // Buttons sit right-aligned along the bottom.
        const auto& buttons = box->GetButtons();
        // Rect edges are inclusive (0 to 99 is 100 wide), so Width() - 13 leaves 12 free units
        // beside the last button.
        EXPECT_EQ(buttons.back()->GetRect().right, box->Width() - 13) << c.style;
        EXPECT_EQ(buttons.back()->GetRect().bottom, box->Height() - 13) << c.style;
    }
}

TEST_F(MessageBoxDialogTest, TheFirstAnswerStands)
{
    UI::Canvas canvas;
    UI::Frame frame(&canvas);
    auto* box = new UI::Native::MessageBoxDialog(&frame, String("C"), String("T"), YesNoCancel, nullptr);
    std::vector<unsigned> reported;
    // The signal must fire for the first Choose alone. The later Yes and the Cancel meet a box
    // that already has its result.
    box->ValueSignal().Connect(*box, [&](unsigned v) { reported.push_back(v); });
    box->Open();
    box->Choose(Result::No);
    box->Choose(Result::Yes);
    box->Cancel();
    EXPECT_EQ(box->GetResult(), Result::No);
    EXPECT_EQ(reported, (std::vector<unsigned>{Result::No}));
}

} // namespace
