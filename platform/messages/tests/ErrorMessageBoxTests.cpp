/*
 * Checks both routes an error box can take: to the installed presenter, or to standard error when
 * there is none or it throws. The presenter is shared by the whole process, so each test removes
 * its own before it ends.
 */
#include "platform/messages/ErrorMessageBox.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(ErrorMessageBoxTest, PresenterReceivesCaptionAndTextAndCanBeRemoved)
{
    std::vector<std::string> shown;
    // Captures shown by reference, so it must be removed before the vector goes out of scope.
    Platform::MessageBox::SetPresenter([&](std::string_view caption, std::string_view text) {
        shown.push_back(std::string(caption) + "|" + std::string(text));
    });
    Platform::MessageBox::ShowError("Fatal Error", "Core path length limit exceeded");
    Platform::MessageBox::SetPresenter({});
    testing::internal::CaptureStderr();
    Platform::MessageBox::ShowError("Fatal Error", "after");
    const std::string err = testing::internal::GetCapturedStderr();
    // Still one entry: the second call came after the removal and reached only standard error.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Fatal Error|Core path length limit exceeded");
    EXPECT_EQ(err, "Fatal Error: after\n");
}

TEST(ErrorMessageBoxTest, ThrowingPresenterFallsBackToStandardError)
{
    Platform::MessageBox::SetPresenter(
        [](std::string_view, std::string_view) { throw std::runtime_error("no display"); });
    testing::internal::CaptureStderr();
    Platform::MessageBox::ShowError("Fatal Error", "text");
    const std::string err = testing::internal::GetCapturedStderr();
    Platform::MessageBox::SetPresenter({});
    EXPECT_EQ(err, "Fatal Error: text\n");
}

} // namespace
