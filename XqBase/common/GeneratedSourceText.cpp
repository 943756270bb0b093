#include "XqBase/common/GeneratedSourceText.h"

#include "platform/locale/LocalTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using XqCore::Private::String;

namespace Util {

namespace {

String CopyrightLine()
{
    return String("// Copyright (c) %1 the Veltrane authors. All rights reserved.\n").Arg(GetTimestampText());
}

} // namespace

String GetTimestampText()
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    Platform::Locale::LocalTimeParts t;
    if (!Platform::Locale::ToLocalTime(seconds, t) || t.dayOfWeek < 0 || t.dayOfWeek > 6 || t.month < 0 ||
        t.month > 11)
        return String();
    // The form of the C library's asctime, without its final line feed.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[t.dayOfWeek],
                  kMonths[t.month], t.dayOfMonth, t.hour, t.minute, t.second, t.year);
    return String(buffer);
}

String GenerateHeaderText(const String& fileName, const String& description, const String& body)
{
    String text = String("// Auto-generated header %1: %2").Arg(fileName).Arg(description);
    text += "\n";
    text += CopyrightLine();
    text += "// clang-format off\n";
    text += "#pragma once\n\n";
    text += body;
    text += "// clang-format on\n";
    return text;
}

String GenerateSourceText(const String& fileName, const String& description, const String& body,
                          bool includeOwnHeader)
{
    const auto dot = fileName.FindLastChar('.');
    const String ownHeader = fileName.Left(dot.valid ? dot.value : 0) + ".h";
    String text = String("// Auto-generated source %1: %2").Arg(fileName).Arg(description);
    text += "\n";
    text += CopyrightLine();
    text += "// clang-format off\n";
    text += "#include \"XqBase/common/common.h\"\n";
    if (includeOwnHeader) {
        text += String("#include \"%1\"").Arg(ownHeader);
        text += "\n";
    }
    text += body;
    return text;
}

String MakeIdentifier(const String& name, const String& prefix)
{
    String result = name.ToUpper();
    if (!prefix.empty())
        result = prefix.ToUpper() + "__" + result;
    for (char& c : result) {
        switch (c) {
        case ' ':
        case ':':
        case '-':
        case '/':
        case '.':
        case '(':
        case ')':
        case '#':
        case '[':
        case ']':
        case ';':
            c = '_';
            break;
        default:
            break;
        }
    }
    return result;
}

String FormatTable(const std::vector<std::vector<String>>& rows, const String& linePrefix,
                   const String& lineSuffix, const String& firstLinePrefix, unsigned int spacing,
                   unsigned int tabWidth)
{
    if (rows.empty())
        return String();
    const unsigned int b = tabWidth != 0 ? tabWidth : 1;
    const std::size_t columns = rows.front().size();
    std::vector<unsigned int> widths(columns, 0);
    for (const auto& row : rows)
        for (std::size_t k = 0; k < columns && k < row.size(); ++k)
            widths[k] = std::max(widths[k], row[k].size());
    String text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        String line;
        for (std::size_t k = 0; k < columns; ++k) {
            // A short row gets empty cells rather than reading past its end.
            const String cell = k < rows[r].size() ? rows[r][k] : String();
            const unsigned int t = cell.size();
            const unsigned int tabs = (spacing + widths[k] - (t - t % b)) / b;
            line += cell;
            line += String(tabs, '\t');
        }
        if (r == 0 && !firstLinePrefix.empty()) {
            text += firstLinePrefix + line + "\n";
        } else {
            text += linePrefix + line + lineSuffix;
        }
    }
    return text;
}

String PickLongestWord(const String& text, unsigned int lengthLimit, char separator)
{
    const std::vector<String> words = String(text.c_str()).Split(separator);
    const String* best = nullptr;
    for (const String& word : words) {
        if (word.empty() || (lengthLimit != 0 && word.size() > lengthLimit))
            continue;
        if (!best || word.size() > best->size())
            best = &word;
    }
    if (best)
        return *best;
    return words.front().Left(lengthLimit);
}

String AbbreviateWords(std::string_view text, int lettersPerWord)
{
    String result;
    const std::vector<String> words = String(text).Split(' ');
    for (const String& word : words)
        result += lettersPerWord < 0 ? word : word.Left(static_cast<unsigned int>(lettersPerWord));
    return result;
}

} // namespace Util
