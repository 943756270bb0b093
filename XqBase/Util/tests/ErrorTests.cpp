/*
 * Checks how errors carry a category, a code and a numbered format string, and how they behave
 * inside ErrorVariant and expected. Arguments are stored as text and put into the format when the
 * message is asked for. A variant answers through whichever error it holds, and expected throws
 * when the side that is not present is accessed.
 */
#include "XqBase/Util/ErrorVariant.h"
#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FileError.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using XqCore::Private::String;

// A second error type with its own category and code, so that a variant can be seen to answer for
// the alternative it holds.
struct OtherError : Util::BasicError<OtherError> {
    OtherError() : BasicError(String("Other"), 9, "other %1") {}
};

TEST(Error, FormattedMessages)
{
    // The path is not a format argument: %1 is filled by the 4096 added next, and the argument
    // list has exactly one entry.
    Util::FileError seek(0, "Seek to %1 failed", String("/x"));
    seek.AddArgument(std::uint64_t(4096));
    EXPECT_EQ(seek.GetCategory(), String("File"));
    EXPECT_EQ(seek.GetCode(), 0);
    EXPECT_EQ(seek.GetMessageFormat(), String("Seek to %1 failed"));
    ASSERT_EQ(seek.GetArguments().size(), 1u);
    EXPECT_EQ(seek.GetArguments()[0], String("4096"));
    EXPECT_EQ(seek.GetFormattedMessage(), String("Seek to 4096 failed"));

    struct Case {
        const char* format;
        std::vector<String> arguments;
        const char* expected;
    };
    // Placeholders pick arguments by number, not by position, so "%2 then %1" with a and b gives
    // "b then a". An argument with no placeholder is appended without a separator, hence "Close
    // failed7".
    for (const auto& c : std::initializer_list<Case>{{"Attempt to read %1 bytes, only read %2 bytes",
                                                      {"100", "60"},
                                                      "Attempt to read 100 bytes, only read 60 bytes"},
                                                     {"Close failed", {}, "Close failed"},
                                                     {"Close failed", {"7"}, "Close failed7"},
                                                     {"%2 then %1", {"a", "b"}, "b then a"}}) {
        Util::BasicErrorBase error(String("Test"), 1, c.format, c.arguments);
        EXPECT_EQ(error.GetFormattedMessage(), String(c.expected)) << c.format;
    }
    Util::BasicErrorBase numbers(String("N"), 0, "");
    // The largest 64-bit value would be cut short by a narrower type and turn negative in a signed
    // one. The chained call also needs AddArgument to return the same error, as both values are
    // read from it.
    numbers.AddArgument(std::numeric_limits<std::uint64_t>::max()).AddArgument(std::uint32_t(0));
    EXPECT_EQ(numbers.GetArguments()[0], String("18446744073709551615"));
    EXPECT_EQ(numbers.GetArguments()[1], String("0"));
}

TEST(Error, VariantAnswersForTheHeldError)
{
    // FileError is the second alternative and OtherError the first, so between them the two
    // variants cover both positions.
    Util::ErrorVariant<OtherError, Util::FileError> variant(
        Util::FileError(2, "Error opening file", String("/f"), 2));
    EXPECT_EQ(variant.GetCategory(), String("File"));
    EXPECT_EQ(variant.GetCode(), 2);
    EXPECT_EQ(variant.GetFormattedMessage(), String("Error opening file"));
    Util::ErrorVariant<OtherError, Util::FileError> other(OtherError{});
    auto copy = other;
    EXPECT_EQ(copy.GetCategory(), String("Other"));
    EXPECT_EQ(copy.GetCode(), 9);
}

TEST(Error, ExpectedThrowsOnTheWrongAccess)
{
    // The last argument is the system error code, read back below through GetOSError as an
    // optional 5.
    XqCore::expected<void, Util::FileError> failed(Util::FileError(5, "Close failed", String("/f"), 5));
    EXPECT_FALSE(failed);
    try {
        // Asking for the value of a failed result throws an exception that carries the whole
        // FileError, so code, path and system error can all be read in the handler. Reaching FAIL
        // means nothing was thrown.
        failed.value();
        FAIL() << "no exception";
    } catch (const boost::outcome_v2::bad_result_access_with<Util::FileError>& e) {
        EXPECT_EQ(e.error().GetCode(), 5);
        EXPECT_EQ(e.error().GetPath(), String("/f"));
        EXPECT_EQ(e.error().GetOSError(), std::optional<int>(5));
    }
    XqCore::expected<void, Util::FileError> ok(XqCore::success());
    EXPECT_TRUE(ok);
    try {
        ok.error();
        FAIL() << "no exception";
    } catch (const boost::outcome_v2::bad_result_access& e) {
        EXPECT_STREQ(e.what(), "no error");
    }
    XqCore::expected<int, Util::FileError> value(3);
    EXPECT_EQ(value.value(), 3);
}

} // namespace
