/*
 * Searches, edits and re-cases the bytes held in m_text. Positions and lengths count bytes, not
 * characters, and case mapping covers the ASCII letters alone. Searches report a miss as an
 * invalid checked_value instead of a special index. The const methods build a new String, while
 * Insert, Remove, TruncateUtf8 and ResizeUtf8 change this object and return it for chaining. The
 * two UTF-8 length methods share BlankIncompleteTail, which keeps a cut from leaving half a
 * character behind.
 */
#include "XqBase/common/String.h"

#include <algorithm>
#include <cstring>

namespace XqCore::Private {

bool String::IsWhiteSpace(char c)
{
    // The range '\t' to '\r' is codes 9 to 13: tab, line feed, vertical tab, form feed and
    // carriage return. Bytes of multi-byte characters do not match.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool String::IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

checked_value<unsigned int> String::DecimalDigitValue(char c)
{
    if (!IsDecimalDigit(c))
        return {};
    return static_cast<unsigned int>(c - '0');
}

char String::ToLowerChar(char c)
{
    // 'A' (65) becomes 'a' (97). Bytes of multi-byte characters fall outside the range and pass
    // unchanged, so UTF-8 text stays intact.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

char String::ToUpperChar(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool String::StartsWith(const String& prefix, bool caseSensitive) const
{
    if (size() < prefix.size())
        return false;
    const String head = Left(prefix.size());
    return caseSensitive ? head == prefix : head.ToLower() == prefix.ToLower();
}

bool String::EndsWith(const String& suffix, bool caseSensitive) const
{
    if (size() < suffix.size())
        return false;
    const String tail = Right(suffix.size());
    return caseSensitive ? tail == suffix : tail.ToLower() == suffix.ToLower();
}

checked_value<unsigned int> String::FindChar(char c, unsigned int start, bool caseSensitive) const
{
    const char wanted = caseSensitive ? c : ToLowerChar(c);
    for (std::size_t i = start; i < m_text.size(); ++i) {
        const char here = caseSensitive ? m_text[i] : ToLowerChar(m_text[i]);
        if (here == wanted)
            return static_cast<unsigned int>(i);
    }
    return {};
}

checked_value<unsigned int> String::FindLastChar(char c, checked_value<unsigned int> start) const
{
    if (m_text.empty())
        return {};
    // Without a valid start the search begins at the last byte. An explicit start beyond the text
    // finds nothing; it is not clamped to the end.
    const std::size_t from = start.valid ? start.value : m_text.size() - 1;
    if (from >= m_text.size())
        return {};
    // The test runs before the decrement, so the body sees from down to 0 and the unsigned index
    // is not used after wrapping.
    for (std::size_t i = from + 1; i-- > 0;) {
        if (m_text[i] == c)
            return static_cast<unsigned int>(i);
    }
    return {};
}

checked_value<unsigned int> String::Find(const char* needle, bool caseSensitive) const
{
    // An empty text finds nothing, not even an empty needle; in any other text an empty needle is
    // found at 0.
    if (m_text.empty())
        return {};
    const char* n = needle ? needle : "";
    const char* found;
    if (caseSensitive) {
        // strstr stops at the first NUL byte, so text behind one is not searched.
        found = std::strstr(c_str(), n);
        if (!found)
            return {};
        return static_cast<unsigned int>(found - c_str());
    }
    // Both lowered copies need names because found points into haystack. Lowering maps byte for
    // byte, so an offset in the copy is also the offset in this text.
    const String haystack = ToLower();
    const String lowered = String(n).ToLower();
    found = std::strstr(haystack.c_str(), lowered.c_str());
    if (!found)
        return {};
    return static_cast<unsigned int>(found - haystack.c_str());
}

String String::ReplaceChar(char from, char to) const
{
    std::string result(c_str());
    for (char& c : result)
        if (c == from)
            c = to;
    return String(std::move(result));
}

String String::Replace(const String& pattern, const String& replacement) const
{
    if (m_text.empty())
        return String();
    // An empty pattern would match at p without moving it forward, and the loop below would not
    // end.
    if (pattern.empty())
        return *this;
    std::string result;
    result.reserve(m_text.size());
    std::size_t p = 0;
    while (p < m_text.size()) {
        const std::size_t hit = m_text.find(pattern.m_text, p);
        if (hit == std::string::npos) {
            result.append(m_text, p);
            break;
        }
        result.append(m_text, p, hit - p).append(replacement.m_text);
        // The search resumes behind the match and does not look at the replacement again.
        // Replacing "aa" with "b" in "aaa" hits at 0, continues at 2 and gives "ba".
        p = hit + pattern.m_text.size();
    }
    return String(std::move(result));
}

// Gives one piece more than there are separators and keeps empty pieces: "a,,b" yields "a", "" and
// "b", and an empty text yields one empty piece. Old contents of out are dropped first, so this
// string must not be an element of out.
void String::Split(char separator, std::vector<String>& out) const
{
    out.clear();
    std::size_t begin = 0;
    for (;;) {
        const std::size_t hit = m_text.find(separator, begin);
        if (hit == std::string::npos) {
            // After a separator in last place begin equals the size, which substr accepts, and the
            // final piece is empty.
            out.emplace_back(m_text.substr(begin));
            return;
        }
        out.emplace_back(m_text.substr(begin, hit - begin));
        begin = hit + 1;
    }
}

std::vector<String> String::Split(char separator) const
{
    std::vector<String> out;
    Split(separator, out);
    return out;
}

String String::Join(const String& separator, const std::vector<String>& parts)
{
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            result += separator.m_text;
        result += parts[i].m_text;
    }
    return String(std::move(result));
}

String String::ToLower() const
{
    std::string result(c_str());
    for (char& c : result)
        c = ToLowerChar(c);
    return String(std::move(result));
}

String String::ToUpper() const
{
    std::string result(c_str());
    for (char& c : result)
        c = ToUpperChar(c);
    return String(std::move(result));
}

String String::Trimmed() const
{
    if (m_text.empty() || (!IsWhiteSpace(m_text.front()) && !IsWhiteSpace(m_text.back())))
        return *this;
    std::size_t first = 0;
    while (first < m_text.size() && IsWhiteSpace(m_text[first]))
        ++first;
    std::size_t last = m_text.size();
    // Stopping at first leaves an empty range when the text is white space throughout.
    while (last > first && IsWhiteSpace(m_text[last - 1]))
        --last;
    return String(m_text.substr(first, last - first));
}

// Drops white space at both ends and turns each inner run into one space: "  a \t b " becomes "a
// b".
String String::Simplified() const
{
    if (m_text.empty())
        return String();
    String result;
    result.m_text.reserve(m_text.size());
    std::size_t i = 0;
    const std::size_t n = m_text.size();
    while (i < n && IsWhiteSpace(m_text[i]))
        ++i;
    while (i < n) {
        while (i < n && !IsWhiteSpace(m_text[i]))
            result.m_text += m_text[i++];
        if (i < n) {
            result.m_text += ' ';
            while (i < n && IsWhiteSpace(m_text[i]))
                ++i;
        }
    }
    // A run at the end of the text has also been written as one space, which is taken off here.
    if (!result.m_text.empty() && result.m_text.back() == ' ')
        result.m_text.pop_back();
    result.TruncateUtf8(result.size());
    return result;
}

String& String::Insert(unsigned int position, const String& text)
{
    // A position past the end appends; std::string::insert itself would throw std::out_of_range.
    m_text.insert(position < m_text.size() ? position : m_text.size(), text.m_text);
    return *this;
}

String& String::Remove(unsigned int position, checked_value<unsigned int> count)
{
    if (position >= m_text.size() || (count.valid && count.value == 0))
        return *this;
    // An invalid count removes everything from position on. A count larger than the rest is cut
    // down by erase.
    m_text.erase(position, count.valid ? count.value : std::string::npos);
    return *this;
}

namespace {

// Blanks a multi-byte character that the end of the text cuts short.
void BlankIncompleteTail(std::string& text)
{
    if (text.empty() || static_cast<unsigned char>(text.back()) < 0x80)
        return;
    // Walks back over continuation bytes to the nearest byte whose two top bits are set, which is
    // a lead byte. Without one there is nothing to judge and the text stays as it is.
    std::size_t lead = text.size();
    while (lead-- > 0) {
        if ((static_cast<unsigned char>(text[lead]) & 0xC0) == 0xC0)
            break;
        if (lead == 0)
            return;
    }
    const unsigned char byte = static_cast<unsigned char>(text[lead]);
    // The leading one bits of a lead byte give the sequence length: 0xE2 is 1110 0010, so 3 bytes.
    // In 61 E2 82 the lead is at 1, and 1 + 3 exceeds the size 3, so bytes 1 and 2 become NUL.
    std::size_t sequence = 0;
    while (sequence < 7 && (byte & (0x80u >> sequence)) != 0)
        ++sequence;
    if (lead + sequence > text.size())
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(lead), text.end(), '\0');
}

} // namespace

// Shortens only; an n at or beyond the size changes nothing. The size ends up exactly n, because
// the bytes of a cut character are set to NUL, not removed.
String& String::TruncateUtf8(unsigned int n)
{
    if (n >= m_text.size())
        return *this;
    m_text.resize(n);
    BlankIncompleteTail(m_text);
    return *this;
}

String& String::ResizeUtf8(unsigned int n)
{
    // Growth pads with NUL bytes, after which the tail check finds an ASCII byte and leaves the
    // text alone. It has work to do when the text shrinks or keeps its size.
    m_text.resize(n, '\0');
    BlankIncompleteTail(m_text);
    return *this;
}

} // namespace XqCore::Private
