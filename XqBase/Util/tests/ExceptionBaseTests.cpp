/*
 * Pins the exact text that Describe produces for an exception, with and without a source location,
 * and the way XMLReader builds its message. The text is compared character by character, including
 * tabs and line breaks, so any change of layout fails here.
 */
#include "XqBase/Util/ExceptionBase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExceptionBase, TextFormWithAndWithoutLocation)
{
    Exception::Base located("M");
    located.SetLocation("F", 36, 5);
    // The checks run on the copy, so the message and all three location fields have to survive
    // copying.
    const Exception::Base copy = located;
    EXPECT_EQ(copy.Describe().StdString(), "Base:\n\tM\n\tF (36): Thrown, GetLastError(): 5\n");
    EXPECT_EQ(copy.GetSourceFile().StdString(), "F");
    EXPECT_EQ(copy.GetLine(), 36);
    EXPECT_EQ(copy.GetSystemErrorCode(), 5u);

    const Exception::Base plain("M");
    // With no location set, the file name is empty, the line is -1 and the system error is
    // 4294967295, which is -1 read as an unsigned 32-bit number.
    EXPECT_EQ(plain.Describe().StdString(), "Base:\n\tM\n\t (-1): Thrown, GetLastError(): 4294967295\n");
}

TEST(ExceptionBase, XMLReaderMessages)
{
    struct Case {
        Util::Exception::XMLReader error;
        std::string message;
    };
    const Case cases[] = {
        {Util::Exception::XMLReader("tag mismatch"), "xml parse error: tag mismatch"},
        {Util::Exception::XMLReader("tag mismatch", "a.svg", 7), "xml parse error: tag mismatch at a.svg:7"},
        // The text is not a template of its own.
        {Util::Exception::XMLReader("got %2 and %1", "%3.svg", 1),
         "xml parse error: got %2 and %1 at %3.svg:1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.GetMessage().StdString(), c.message);
        // The document name and line given to XMLReader appear only in the message. The source
        // location stays unset, so "a.svg" and 7 do not replace the empty name and -1, and the
        // heading remains "Base".
        EXPECT_EQ(c.error.Describe().StdString(),
                  "Base:\n\t" + c.message + "\n\t (-1): Thrown, GetLastError(): 4294967295\n");
    }
}

} // namespace
