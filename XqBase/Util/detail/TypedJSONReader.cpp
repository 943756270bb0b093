/*
 * Parses the typed JSON form of a dictionary, where an entry is an object with a "Type" and a
 * "Value", and holds the pair of functions that carry arbitrary bytes through JSON text. Read runs
 * a Parser whose TypedObject, TypedArray and TypedEntry call one another and fill the result
 * directly. What cannot be read directly goes through ParseValue into a JsonCpp tree, which
 * DictionaryValueFromJSON then converts by its tag. All steps share one cursor, and the first
 * fault ends the whole read. EscapeText and UnescapeText undo each other; the parser applies the
 * second to member names.
 */
#include "XqBase/Util/detail/TypedJSONReader.h"

#include "XqBase/Util/DictionaryJSON.h"
#include "XqBase/common/HexDigit.h"
#include "XqBase/common/Utf8.h"

#include <json/value.h>

#include <charconv>
#include <cstring>
#include <limits>

namespace Util::detail {

using XqCore::Private::String;

namespace {

// An escape is the marker followed by a second code point: another marker for a literal U+10FFFF,
// or kByteBase plus the byte. Bytes 0x00 to 0xFF give U+10FE00 to U+10FEFF, so the two cases
// cannot be confused. `kMarkerBytes` is the UTF-8 form of `kMarker` and must change with it.
constexpr char32_t kMarker = 0x10FFFF;
constexpr char32_t kByteBase = 0x10FE00;
constexpr unsigned char kMarkerBytes[4] = {0xF4, 0x8F, 0xBF, 0xBF};

bool Continuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

std::size_t SequenceLength(const unsigned char* s, std::size_t n)
{
    return XqCore::Private::WellFormedUtf8Length(std::string_view(reinterpret_cast<const char*>(s), n));
}

bool IsMarker(const unsigned char* s, std::size_t n)
{
    return n >= 4 && std::memcmp(s, kMarkerBytes, 4) == 0;
}

// The byte carried by the code point U+10FE00 + byte at s, or -1.
int EscapedByte(const unsigned char* s, std::size_t n)
{
    // U+10FE00 to U+10FEFF are F4 8F B8 80 to F4 8F BB BF in UTF-8, so the first two bytes are
    // fixed and the third gives the top two bits. For F4 8F BA 80 the result is (2 << 6) | 0, the
    // byte 0x80.
    if (n < 4 || s[0] != 0xF4 || s[1] != 0x8F || s[2] < 0xB8 || s[2] > 0xBB || !Continuation(s[3]))
        return -1;
    return ((s[2] - 0xB8) << 6) | (s[3] & 0x3F);
}

using XqCore::Private::HexDigitValue;

// A recursive-descent reader over the text. Every function leaves `m_at` after what it read and
// answers false on the first fault; the document then fails as a whole.
class Parser {
public:
    // Keeps pointers into the text, which must outlive the parser.
    explicit Parser(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    bool Document(Dictionary& out)
    {
        // Any value is a document to JsonCpp, but only an object is a dictionary.
        return SkipSpace() && Peek('{') && TypedObject(out, 1);
    }

private:
    bool Peek(char c) const { return m_at < m_end && *m_at == c; }
    bool Take(char c)
    {
        if (!Peek(c))
            return false;
        ++m_at;
        return true;
    }

    // Blanks and comments of both kinds.
    bool SkipSpace()
    {
        // Reaching the end of the text counts as success here; the caller finds out when the
        // character it needs is not there. A fault is a slash that starts no comment, or a block
        // comment that is not closed.
        while (m_at < m_end) {
            const char c = *m_at;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_at;
            } else if (c == '/') {
                if (m_end - m_at < 2)
                    return false;
                if (m_at[1] == '*') {
                    const char* close = nullptr;
                    for (const char* q = m_at + 2; q + 1 < m_end; ++q) {
                        if (q[0] == '*' && q[1] == '/') {
                            close = q;
                            break;
                        }
                    }
                    if (!close)
                        return false;
                    m_at = close + 2;
                } else if (m_at[1] == '/') {
                    m_at += 2;
                    // Stops in front of the line break, which the outer loop then skips as a
                    // blank. A line comment may also run to the end of the text.
                    while (m_at < m_end && *m_at != '\n' && *m_at != '\r')
                        ++m_at;
                } else {
                    return false;
                }
            } else {
                break;
            }
        }
        return true;
    }

    // Reads four hex digits, the first being the highest: 00E9 gives 14 * 16 + 9 = 233. The cursor
    // moves after all four have proved valid.
    bool Hex4(char32_t& out)
    {
        if (m_end - m_at < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigitValue(m_at[i]);
            if (d < 0)
                return false;
            out = out << 4 | static_cast<char32_t>(d);
        }
        m_at += 4;
        return true;
    }

    // A JSON string, its escapes decoded as JsonCpp decodes them (a lone low surrogate becomes its
    // three-byte form); raw bytes are taken as they stand.
    bool ParseString(std::string& out)
    {
        out.clear();
        if (!Take('"'))
            return false;
        for (;;) {
            // Plain characters are gathered as a run and appended in one go; the run ends at a
            // quote, a backslash or the end of the text, and the last of these means the string
            // was not closed.
            const char* run = m_at;
            while (m_at < m_end && *m_at != '"' && *m_at != '\\')
                ++m_at;
            out.append(run, m_at);
            if (m_at == m_end)
                return false;
            if (*m_at++ == '"')
                return true;
            if (m_at == m_end)
                return false;
            switch (*m_at++) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t cp = 0;
                if (!Hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    char32_t low = 0;
                    if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp & 0x3FF) << 10) + (low & 0x3FF);
                }
                XqCore::Private::AppendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
    }

    bool Literal(const char* word, Json::Value value, Json::Value& out)
    {
        // The length is tested first so that the comparison stays inside the text. What follows
        // the word is not looked at here: `truex` fails at the Separator call that comes after
        // every value.
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(m_end - m_at) < n || std::memcmp(m_at, word, n) != 0)
            return false;
        m_at += n;
        out = std::move(value);
        return true;
    }

    // Integers as JsonCpp keeps them (64-bit signed, else unsigned, else a double); anything with
    // a fraction or an exponent as a double.
    bool ParseNumber(Json::Value& out)
    {
        const char* start = m_at;
        const bool negative = Take('-');
        const char* digits = m_at;
        while (m_at < m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        bool integral = true;
        // Digits on either side of the point are enough, so `.5` and `5.` pass while `-` and `.`
        // alone are refused.
        bool anyDigit = m_at != digits;
        if (Take('.')) {
            integral = false;
            const char* fraction = m_at;
            while (m_at < m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
            anyDigit = anyDigit || m_at != fraction;
        }
        if (!anyDigit)
            return false;
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            integral = false;
            ++m_at;
            if (m_at < m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            const char* exponent = m_at;
            while (m_at < m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
            if (m_at == exponent)
                return false;
        }
        if (integral) {
            std::uint64_t magnitude = 0;
            // A magnitude beyond 64 bits, such as 18446744073709551616, makes this conversion
            // fail, and the number is then read as a double below.
            const auto [end, error] = std::from_chars(digits, m_at, magnitude);
            if (error == std::errc() && end == m_at) {
                constexpr std::uint64_t kLargest = std::numeric_limits<Json::Int64>::max();
                // The smallest signed value has the magnitude 9223372036854775808, one more than
                // the largest positive one. It gets its own case because that magnitude does not
                // fit in Int64 and so cannot be cast and then negated. Anything further below zero
                // falls through to the double.
                if (negative && magnitude <= kLargest + 1) {
                    out = magnitude == kLargest + 1 ? Json::Value(std::numeric_limits<Json::Int64>::min())
                                                    : Json::Value(-static_cast<Json::Int64>(magnitude));
                    return true;
                }
                if (!negative) {
                    out = magnitude <= kLargest ? Json::Value(static_cast<Json::Int64>(magnitude))
                                                : Json::Value(static_cast<Json::UInt64>(magnitude));
                    return true;
                }
            }
        }
        double value = 0.0;
        const auto [end, error] = std::from_chars(start, m_at, value);
        // A number outside the range of a double, such as 1e999, is refused rather than turned
        // into infinity.
        if (error != std::errc() || end != m_at)
            return false;
        out = Json::Value(value);
        return true;
    }

    // Reads what follows a member or element: a comma means another one must come, the closing
    // character sets `done`, and anything else is a fault. A comma right before the closing
    // character fails in the next round, since no member or element can start with that character.
    bool Separator(char close, bool& done)
    {
        if (!SkipSpace())
            return false;
        if (Take(',')) {
            done = false;
            return SkipSpace();
        }
        done = Take(close);
        return done;
    }

    // Any JSON value as a tree; for what is not in typed form (a "Type", a member the form does
    // not know, a "Value" read before its "Type").
    bool ParseValue(Json::Value& out, int depth)
    {
        // The depth limit bounds the recursion and so the use of the stack. The end test guards
        // the read of `*m_at` in the switch below.
        if (depth > TypedJSONReader::kMaxDepth || !SkipSpace() || m_at == m_end)
            return false;
        switch (*m_at) {
        case '{': {
            ++m_at;
            out = Json::Value(Json::objectValue);
            if (!SkipSpace())
                return false;
            if (Take('}'))
                return true;
            std::string name;
            for (bool done = false; !done;) {
                if (!ParseString(name) || !SkipSpace() || !Take(':'))
                    return false;
                Json::Value member;
                if (!ParseValue(member, depth + 1))
                    return false;
                // A repeated name overwrites the earlier member, the same rule that TypedObject
                // follows.
                out[name] = std::move(member);
                if (!Separator('}', done))
                    return false;
            }
            return true;
        }
        case '[': {
            ++m_at;
            out = Json::Value(Json::arrayValue);
            if (!SkipSpace())
                return false;
            if (Take(']'))
                return true;
            for (bool done = false; !done;) {
                Json::Value element;
                if (!ParseValue(element, depth + 1))
                    return false;
                out.append(std::move(element));
                if (!Separator(']', done))
                    return false;
            }
            return true;
        }
        case '"': {
            std::string text;
            if (!ParseString(text))
                return false;
            out = Json::Value(text);
            return true;
        }
        case 't':
            return Literal("true", Json::Value(true), out);
        case 'f':
            return Literal("false", Json::Value(false), out);
        case 'n':
            return Literal("null", Json::Value(Json::nullValue), out);
        default:
            // Any other character ends up here too, and is refused by ParseNumber because it finds
            // no digit.
            return ParseNumber(out);
        }
    }

    // An object whose members are typed entries (at '{').
    bool TypedObject(Dictionary& out, int depth)
    {
        // A nested dictionary uses up two levels, one for its entry and one for itself: the outer
        // object is at depth 1, its entries at 2 and the members' own dictionaries at 3.
        if (depth > TypedJSONReader::kMaxDepth || !Take('{') || !SkipSpace())
            return false;
        if (Take('}'))
            return true;
        std::string name;
        for (bool done = false; !done;) {
            // The last SkipSpace is needed because TypedEntry expects the cursor to be right at
            // the opening brace.
            if (!ParseString(name) || !SkipSpace() || !Take(':') || !SkipSpace())
                return false;
            DictionaryValue value;
            bool absent = false;
            if (!TypedEntry(value, absent, depth + 1, false))
                return false;
            // As in a JSON tree, a later member of the same name replaces an earlier one.
            String key(UnescapeText(std::move(name)));
            // An absent entry also removes an earlier member of the same name: a Float 1 followed
            // by a Float null, both under "a", leaves no "a" at all.
            if (absent)
                out.erase(key);
            else
                out.insert_or_assign(std::move(key), std::move(value));
            if (!Separator('}', done))
                return false;
        }
        return true;
    }

    // An array of typed entries (at '[').
    bool TypedArray(DictionaryArray& out, int depth)
    {
        if (depth > TypedJSONReader::kMaxDepth || !Take('[') || !SkipSpace())
            return false;
        if (Take(']'))
            return true;
        for (bool done = false; !done;) {
            if (!SkipSpace())
                return false;
            DictionaryValue value;
            bool absent = false;
            if (!TypedEntry(value, absent, depth + 1, true))
                return false;
            // Every entry adds one element, so positions are kept; with `inArray` set, TypedEntry
            // does not report an entry as absent.
            out.push_back(std::move(value));
            if (!Separator(']', done))
                return false;
        }
        return true;
    }

    // One {"Type": tag, "Value": payload} entry. Nested dictionaries and arrays whose tag is
    // already known are read straight into their typed form. `absent`: a dictionary member that
    // is a Float written as null (how a NaN was written).
    bool TypedEntry(DictionaryValue& out, bool& absent, int depth, bool inArray)
    {
        if (depth > TypedJSONReader::kMaxDepth || !Take('{') || !SkipSpace())
            return false;
        enum class Payload { None, Tree, Dictionary, Array };
        Payload payload = Payload::None;
        Json::Value tree;
        Dictionary dictionary;
        DictionaryArray array;
        bool hasTag = false;
        bool tagIsText = false;
        std::string tag;

        if (!Take('}')) {
            std::string name;
            for (bool done = false; !done;) {
                if (!ParseString(name) || !SkipSpace() || !Take(':') || !SkipSpace())
                    return false;
                if (name == "Type") {
                    Json::Value type;
                    if (!ParseValue(type, depth + 1))
                        return false;
                    hasTag = true;
                    // JsonCpp can turn numbers, booleans and null into text but throws for arrays
                    // and objects, so those get an empty tag. They are refused after the loop and
                    // not here, because a later "Type" may still replace this one.
                    tagIsText = !type.isArray() && !type.isObject();
                    tag = tagIsText ? type.asString() : std::string();
                } else if (name == "Value") {
                    // The direct path needs the tag before the value and a matching opening
                    // bracket. In any other case the value is kept as a tree until the final tag
                    // is known. The containers are cleared because "Value" may occur more than
                    // once, and the last one counts.
                    if (hasTag && tag == "Dictionary" && Peek('{')) {
                        dictionary.clear();
                        if (!TypedObject(dictionary, depth + 1))
                            return false;
                        payload = Payload::Dictionary;
                    } else if (hasTag && tag == "Array" && Peek('[')) {
                        array.clear();
                        if (!TypedArray(array, depth + 1))
                            return false;
                        payload = Payload::Array;
                    } else {
                        if (!ParseValue(tree, depth + 1))
                            return false;
                        payload = Payload::Tree;
                    }
                } else {
                    // Unknown members are dropped, but they still have to be well-formed, as the
                    // cursor can only get past them by parsing them.
                    Json::Value ignored;
                    if (!ParseValue(ignored, depth + 1))
                        return false;
                }
                if (!Separator('}', done))
                    return false;
            }
        }

        // Inside arrays a missing "Type" or "Value" reads as null; in dictionaries it fails.
        if (!inArray && (!hasTag || payload == Payload::None))
            return false;
        if (hasTag && !tagIsText)
            return false;
        switch (payload) {
        case Payload::Dictionary:
            // A later "Type" may have changed the tag; an object converts to nothing else.
            if (tag != "Dictionary")
                return false;
            out = DictionaryValue(std::move(dictionary));
            return true;
        case Payload::Array:
            if (tag != "Array")
                return false;
            out = DictionaryValue(std::move(array));
            return true;
        // Without a "Value", which gets this far only inside arrays, `tree` is still null and is
        // converted like a written null.
        case Payload::None:
        case Payload::Tree:
            break;
        }
        // Leaves `out` untouched and lets TypedObject drop the member. In an array a null Float
        // goes on to the conversion below, since dropping it would shift the elements after it.
        if (!inArray && tag == "Float" && tree.isNull()) {
            absent = true;
            return true;
        }
        std::optional<DictionaryValue> value = DictionaryValueFromJSON(String(tag), tree);
        if (!value)
            return false;
        out = std::move(*value);
        return true;
    }

    // Does not pass `m_end`, and every read through it is preceded by a test against the end; the
    // text need not be terminated by a NUL.
    const char* m_at;
    const char* m_end;
};

} // namespace

// A fault found late discards all entries read before it, so the caller gets either the complete
// dictionary or nothing.
std::optional<Dictionary> TypedJSONReader::Read(std::string_view text)
{
    Dictionary out;
    Parser parser(text);
    if (!parser.Document(out))
        return std::nullopt;
    return out;
}

std::string EscapeText(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Most texts are plain: copied as they are.
    while (i < n) {
        // A length of 0 marks the first place that needs an escape: a NUL, a marker or a byte that
        // starts no well-formed sequence. The marker needs its own test because it is valid UTF-8
        // and would otherwise be copied.
        const std::size_t length = s[i] == 0 || IsMarker(s + i, n - i) ? 0 : SequenceLength(s + i, n - i);
        if (length == 0)
            break;
        i += length;
    }
    if (i == n)
        return std::string(text);

    std::string out(text.substr(0, i));
    while (i < n) {
        // Doubling keeps a marker in the text apart from one that starts an escape. Without it, a
        // literal U+10FFFF followed by U+10FE80 would be read back as the single byte 0x80.
        if (IsMarker(s + i, n - i)) {
            XqCore::Private::AppendUtf8(out, kMarker);
            XqCore::Private::AppendUtf8(out, kMarker);
            i += 4;
            continue;
        }
        // Just one byte is escaped before looking again, so a valid sequence right after a bad
        // byte is still copied whole. A NUL between two letters turns 3 bytes into 10: the
        // letters, the 4-byte marker and the 4-byte code point for the byte.
        const std::size_t length = s[i] == 0 ? 0 : SequenceLength(s + i, n - i);
        if (length == 0) {
            XqCore::Private::AppendUtf8(out, kMarker);
            XqCore::Private::AppendUtf8(out, kByteBase + s[i]);
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string UnescapeText(std::string text)
{
    // Every marker begins with the byte F4, so a text without that byte holds no escape and is
    // handed back unchanged.
    if (text.find(static_cast<char>(0xF4)) == std::string::npos)
        return text;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        if (IsMarker(s + i, n - i)) {
            // The marker just matched guarantees at least 4 remaining bytes, so `n - i - 4` cannot
            // wrap below zero.
            if (IsMarker(s + i + 4, n - i - 4)) {
                out.append(text, i, 4);
                i += 8;
                continue;
            }
            if (const int byte = EscapedByte(s + i + 4, n - i - 4); byte >= 0) {
                out += static_cast<char>(byte);
                i += 8;
                continue;
            }
        }
        // Ordinary bytes are copied one by one, and so is a marker followed by neither another
        // marker nor a byte code point. The output is at most as long as the input, so the space
        // reserved above is enough.
        out += text[i];
        ++i;
    }
    return out;
}

} // namespace Util::detail
