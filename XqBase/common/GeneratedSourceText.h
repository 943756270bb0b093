#pragma once

#include "XqBase/common/String.h"

#include <string_view>
#include <vector>

namespace Util {

// Text of generated header and source files of program code. Only text is built; writing it
// out is the caller's business. Pure functions apart from reading the clock; any thread.

// The current local date and time as 'Www Mmm dd hh:mm:ss yyyy' (day padded with a blank).
XqCore::Private::String GetTimestampText();

XqCore::Private::String GenerateHeaderText(const XqCore::Private::String& fileName,
                                           const XqCore::Private::String& description,
                                           const XqCore::Private::String& body);

// With includeOwnHeader, includes the file name's stem followed by ".h".
XqCore::Private::String GenerateSourceText(const XqCore::Private::String& fileName,
                                           const XqCore::Private::String& description,
                                           const XqCore::Private::String& body, bool includeOwnHeader);

// Upper-cased name (after the upper-cased prefix and "__" when there is a prefix) with blanks
// and punctuation made '_'.
XqCore::Private::String MakeIdentifier(const XqCore::Private::String& name,
                                       const XqCore::Private::String& prefix);

// Lines of tab-aligned columns for tab stops every tabWidth characters; the column count is
// the first row's, and every row has at least that many cells. The first line gets
// firstLinePrefix and a line feed when that prefix is not empty; every other line gets
// linePrefix and lineSuffix.
XqCore::Private::String FormatTable(const std::vector<std::vector<XqCore::Private::String>>& rows,
                                    const XqCore::Private::String& linePrefix,
                                    const XqCore::Private::String& lineSuffix,
                                    const XqCore::Private::String& firstLinePrefix, unsigned int spacing,
                                    unsigned int tabWidth);

// The longest non-empty word not longer than lengthLimit (0: any length), earliest first;
// otherwise the first word cut to lengthLimit.
XqCore::Private::String PickLongestWord(const XqCore::Private::String& text, unsigned int lengthLimit,
                                        char separator);

// The first lettersPerWord bytes of every blank-separated word, joined (all of each word when
// lettersPerWord is negative).
XqCore::Private::String AbbreviateWords(std::string_view text, int lettersPerWord);

} // namespace Util
