/*
 * Checks how a numeric error code and its arguments become the category, code and text a caller
 * sees. Codes 0 to 6 are tested as literals, then two enumerators are read back, one of them
 * through a base class reference.
 */
#include "targets/ReferenceError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Referencing::ReferenceError;

TEST(ReferenceError, EachCodeFormatsItsOwnMessage)
{
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        {0, "Invalid filepath: a.wav"},
        {1, "Invalid channel count: a.wav Only mono and stereo target files are supported."},
        {2, "Failed to load file: a.wav"},
        {3, "Failed to open temp file during decoding: a.wav"},
        {4, "Failed to decode audio file: a.wav"},
        {5, "Failed to save target: a.wav"},
        {6, "Failed to delete target from disk: a.wav"},
    };
    for (const auto& c : cases) {
        const ReferenceError error(c.code, "a.wav");
        EXPECT_EQ(error.GetCategory().StdString(), "Reference File Error") << c.code;
        EXPECT_EQ(error.GetCode(), c.code);
        EXPECT_EQ(error.GetFormattedMessage().StdString(), c.message) << c.code;
    }
    // These values sit just outside the table on either side. An unknown code still constructs,
    // keeps the category and yields an empty format instead of borrowing another message.
    for (int code : {7, -1}) {
        const ReferenceError error(code, "a.wav");
        EXPECT_EQ(error.GetCategory().StdString(), "Reference File Error");
        EXPECT_EQ(error.GetMessageFormat().StdString(), "") << code;
    }
}

TEST(ReferenceError, ArgumentsFillTheirPlaceholdersThroughTheBaseInterface)
{
    const ReferenceError silent(FileLoadError::LoadError, "Reference audio was silent");
    const Util::Error& asBase = silent;
    EXPECT_EQ(asBase.GetCode(), 2);
    // The format keeps its %1 marker; only the formatted message has the argument substituted.
    EXPECT_EQ(asBase.GetMessageFormat().StdString(), "Failed to load file: %1");
    EXPECT_EQ(asBase.GetFormattedMessage().StdString(), "Failed to load file: Reference audio was silent");

    // Arguments can also arrive as a vector; one element fills %1 in the middle of the sentence.
    const ReferenceError channels(FileLoadError::InvalidChannelCount, std::vector<Util::String>{"3"});
    ASSERT_EQ(channels.GetArguments().size(), 1u);
    EXPECT_EQ(channels.GetFormattedMessage().StdString(),
              "Invalid channel count: 3 Only mono and stereo target files are supported.");
}

} // namespace
