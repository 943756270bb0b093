#pragma once

#include "XqBase/common/CheckedValue.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace XqCore::Private {

// The narrow text type of the system: one std::string of bytes (UTF-8 by convention, never
// validated). Positions and lengths are 32-bit. Numbers are written with the user's decimal
// separator; every operation is a pure function usable from any thread (one object is not
// synchronised).
class String {
public:
    // Returned by element access on a non-const String: reading never lengthens the text,
    // assigning lengthens it with NUL bytes as needed.
    class CharRef {
    public:
        operator char() const { return m_owner->At(m_index); }
        CharRef& operator=(char c)
        {
            m_owner->Ref(m_index) = c;
            return *this;
        }
        CharRef& operator=(const CharRef& other) { return *this = static_cast<char>(other); }
        CharRef(const CharRef&) = default;

    private:
        friend class String;
        CharRef(String* owner, unsigned int index) : m_owner(owner), m_index(index) {}
        String* m_owner;
        unsigned int m_index;
    };

    String() = default;
    String(const char* text) : m_text(text ? text : "") {}
    String(const char* text, unsigned int length) : m_text(text ? std::string(text, length) : std::string())
    {
    }
    String(std::string text) : m_text(std::move(text)) {}
    explicit String(std::string_view text) : m_text(text) {}
    String(unsigned int count, char c) : m_text(count, c) {}

    String& operator=(const char* text)
    {
        m_text = text ? text : "";
        return *this;
    }

    // The bytes of text up to its first NUL or up to maxCount bytes, whichever comes first.
    static String FromCharArray(const char* text, unsigned int maxCount);
    // The platform line ending "\r\n".
    static String LineEnding();

    // Standard-string conveniences.
    unsigned int size() const { return static_cast<unsigned int>(m_text.size()); }
    unsigned int length() const { return size(); }
    unsigned int Length() const { return size(); }
    bool empty() const { return m_text.empty(); }
    bool IsEmpty() const { return m_text.empty(); }
    const char* c_str() const { return m_text.c_str(); }
    const char* data() const { return m_text.data(); }
    char* data() { return m_text.data(); }
    // A pointer to the first byte, or null when the text is empty.
    const char* DataOrNull() const { return m_text.empty() ? nullptr : m_text.data(); }
    void clear() { m_text.clear(); }
    void reserve(unsigned int n) { m_text.reserve(n); }
    void resize(unsigned int n, char c = '\0') { m_text.resize(n, c); }
    void push_back(char c) { m_text.push_back(c); }
    std::string::iterator begin() { return m_text.begin(); }
    std::string::iterator end() { return m_text.end(); }
    std::string::const_iterator begin() const { return m_text.begin(); }
    std::string::const_iterator end() const { return m_text.end(); }
    const std::string& StdString() const& { return m_text; }
    std::string StdString() && { return std::move(m_text); }
    std::string& StdString() & { return m_text; }
    std::string_view View() const { return m_text; }

    // Element read: the byte at index, or 0 at or beyond the end (the text is unchanged).
    char At(unsigned int index) const { return index < m_text.size() ? m_text[index] : '\0'; }
    char operator[](unsigned int index) const { return At(index); }
    CharRef operator[](unsigned int index) { return CharRef(this, index); }
    // Element write access: an index at or beyond the end first lengthens the text with NUL
    // bytes to index + 1.
    char& Ref(unsigned int index);

    String Left(unsigned int n) const;
    String Right(unsigned int n) const;
    String Mid(unsigned int position, checked_value<unsigned int> count = {}) const;

    String& operator+=(const String& other)
    {
        m_text += other.m_text;
        return *this;
    }
    String& operator+=(const char* text)
    {
        if (text)
            m_text += text;
        return *this;
    }
    String& operator+=(char c)
    {
        m_text += c;
        return *this;
    }
    friend String operator+(const String& a, const String& b) { return String(a.m_text + b.m_text); }
    friend String operator+(String&& a, const String& b)
    {
        a.m_text += b.m_text;
        return std::move(a);
    }
    friend String operator+(const String& a, const char* b) { return a + String(b); }
    friend String operator+(String&& a, const char* b) { return std::move(a) + String(b); }
    friend String operator+(const char* a, const String& b) { return String(a) + b; }
    friend String operator+(const String& a, char b) { return String(a.m_text + b); }
    friend String operator+(char a, const String& b) { return String(a + b.m_text); }

    // Equal as C strings: compared up to the first NUL of either side.
    friend bool operator==(const String& a, const String& b);
    friend bool operator==(const String& a, const char* b);
    // Lexicographic over all bytes as unsigned bytes; a proper prefix orders first.
    friend bool operator<(const String& a, const String& b) { return a.m_text < b.m_text; }
    friend bool operator>(const String& a, const String& b) { return b.m_text < a.m_text; }
    // The C-string comparison of the two texts is at most zero.
    static bool LessOrEqual(const String& a, const String& b);
    // 0 for the same pointer (both null included), -1 when only a is null, 1 when only b is
    // null, otherwise the C library's comparison.
    static int Compare(const char* a, const char* b);

    // Placeholder substitution: replaces the lowest-numbered one-digit placeholder "%N" (its
    // first occurrence) by the argument, or appends the argument when none is left. The format
    // is unchanged; the argument is not scanned.
    String Arg(const String& argument) const;
    String Arg(const char* argument) const { return Arg(String(argument)); }
    String Arg(char c) const { return ArgChar(c); }
    String Arg(int value) const { return ArgInt(value); }
    String Arg(unsigned int value) const { return ArgUInt(value); }
    String Arg(short value) const { return ArgShort(value); }
    String Arg(unsigned short value, int radix = 10) const { return ArgUShort(value, radix); }
    String Arg(long value) const { return ArgLong(value); }
    String Arg(unsigned long value) const { return ArgULong(value); }
    String Arg(long long value) const { return ArgInt64(value); }
    String Arg(unsigned long long value) const { return ArgUInt64(value); }
    String Arg(float value) const { return ArgFloat(value); }
    String Arg(double value) const { return ArgDouble(value); }
    String Arg(bool) const = delete;

    String ArgInt(int value, int radix = 10, checked_value<unsigned int> width = {}) const;
    String ArgUInt(unsigned int value, int radix = 10, checked_value<unsigned int> width = {}) const;
    String ArgLong(long value, int radix = 10, checked_value<unsigned int> width = {}) const;
    String ArgULong(unsigned long value, int radix = 10, checked_value<unsigned int> width = {}) const;
    String ArgInt64(long long value, checked_value<unsigned int> width = {}) const;
    String ArgUInt64(unsigned long long value, int radix = 10, checked_value<unsigned int> width = {}) const;
    String ArgShort(short value, checked_value<unsigned int> width = {}) const;
    // The unsigned short form writes the value zero-extended (chosen only for that exact type).
    template <std::same_as<unsigned short> T>
    String ArgShort(T value, checked_value<unsigned int> width = {}) const
    {
        return ArgUShort(value, 10, width);
    }
    String ArgUShort(unsigned short value, int radix = 10, checked_value<unsigned int> width = {}) const;
    String ArgChar(char c) const;
    String ArgChar(CharRef c) const { return ArgChar(static_cast<char>(c)); }
    // precision -1: no precision given.
    String ArgFloat(float value, int precision = -1, char format = 'f') const;
    String ArgDouble(double value, int precision = -1, char format = 'f') const;

    // Number to text. Radixes outside 2..36 become 10; a width pads the digits with leading
    // zeros (never cuts); a sign is not counted in the width.
    static String NumberUInt(unsigned int value, unsigned int radix = 10,
                             checked_value<unsigned int> width = {});
    static String NumberInt(int value, unsigned int radix = 10, checked_value<unsigned int> width = {});
    // Radix 16: upper-case hexadecimal (the two's complement pattern for negative values);
    // any other radix: decimal.
    static String NumberUInt64(unsigned long long value, int radix = 10,
                               checked_value<unsigned int> width = {});
    static String NumberInt64(long long value, int radix = 10, checked_value<unsigned int> width = {});
    // printf-style 'e', 'f', 'g', 'E', 'F' or 'G' ('f' for anything else), precision limited
    // to 99, written with the user's decimal separator; no negative zero for 'f'.
    static String NumberDouble(double value, checked_value<int> precision = {}, char format = 'f');
    // The same text with '.' whatever the user's separator: for texts that are stored or
    // generated rather than shown.
    static String NumberDoublePoint(double value, checked_value<int> precision = {}, char format = 'f');
    static String Number(unsigned short value, unsigned int radix = 10) { return NumberUInt(value, radix); }
    static String Number(short value) { return NumberInt(value, 10); }
    static String Number(int value, unsigned int radix = 10) { return NumberInt(value, radix); }
    static String Number(unsigned int value) { return NumberUInt(value, 10); }
    static String Number(unsigned long value) { return NumberUInt64(value, 10); }
    static String Number(long value) { return NumberInt64(value, 10); }
    static String Number(long long value) { return NumberInt64(value, 10); }
    static String Number(unsigned long long value) { return NumberUInt64(value, 10); }
    static String Number(float value) { return NumberDouble(value); }
    static String Number(double value) { return NumberDouble(value); }

    // Text to number. Every conversion is total: an invalid result holds zero. Before reading,
    // the text goes through PrepareNumberText, so '.', ',' and the user's separator all act as
    // the decimal point. The static forms behave like the members.
    static String PrepareNumberText(const String& text);
    checked_value<unsigned int> ToUInt(unsigned int radix = 10) const;
    checked_value<int> ToInt() const;
    checked_value<int> ParseInt() const { return ToInt(); }
    checked_value<unsigned short> ToUShort(unsigned int radix = 10) const;
    checked_value<short> ToShort(unsigned int radix = 10) const;
    checked_value<unsigned long long> ToUInt64() const;
    checked_value<long long> ToInt64() const;
    checked_value<float> ToFloat() const;
    // As ToFloat, but NaN is invalid; infinities stay valid.
    checked_value<float> ToFloatNotNaN() const;
    checked_value<double> ToDouble() const;
    // "1" or "true", "0" or "false" (ASCII case ignored); nothing is trimmed.
    checked_value<bool> ToBool() const;
    static checked_value<unsigned int> ToUInt(const String& text, unsigned int radix = 10);
    // Always decimal; the radix is ignored.
    static checked_value<int> ToInt(const String& text, unsigned int radix = 10);
    static checked_value<unsigned short> ToUShort(const String& text, unsigned int radix = 10);
    static checked_value<short> ToShort(const String& text, unsigned int radix = 10);
    static checked_value<unsigned long long> ToUInt64(const String& text);
    static checked_value<long long> ToInt64(const String& text);

    // Searching and editing. Positions are byte positions; case-insensitive comparison and case
    // mapping cover the ASCII letters only.
    bool StartsWith(const String& prefix, bool caseSensitive = true) const;
    bool EndsWith(const String& suffix, bool caseSensitive = true) const;
    checked_value<unsigned int> FindChar(char c, unsigned int start = 0, bool caseSensitive = true) const;
    // Case-sensitive; start defaults to the last position.
    checked_value<unsigned int> FindLastChar(char c, checked_value<unsigned int> start = {}) const;
    // C-string search up to the first NUL; an empty needle is found at 0 in a non-empty text.
    checked_value<unsigned int> Find(const char* needle, bool caseSensitive = true) const;
    // Ends at the first NUL byte.
    String ReplaceChar(char from, char to) const;
    // Leftmost, non-overlapping; replaced text is not scanned again.
    String Replace(const String& pattern, const String& replacement) const;
    // Empty pieces are kept; a text without the separator gives one element.
    void Split(char separator, std::vector<String>& out) const;
    std::vector<String> Split(char separator) const;
    static String Join(const String& separator, const std::vector<String>& parts);
    // End at the first NUL byte.
    String ToLower() const;
    String ToUpper() const;
    String Trimmed() const;
    // Trimmed, with every inner run of white space made one blank.
    String Simplified() const;
    // In place; a position beyond the end appends.
    String& Insert(unsigned int position, const String& text);
    // In place; removes all the rest when count is invalid.
    String& Remove(unsigned int position, checked_value<unsigned int> count = {});
    // In place: cuts to n bytes and blanks (with NUL) a multi-byte character left incomplete at
    // the end, so the length stays n and the C string ends at a character boundary.
    String& TruncateUtf8(unsigned int n);
    // In place: sets the length to n (NUL-filled) and then applies the rule of TruncateUtf8.
    String& ResizeUtf8(unsigned int n);

    // Single-byte classification: white space is 0x20 and 0x09..0x0D (0xA0 only ever occurs
    // inside multi-byte characters in UTF-8 text, so it is not white space here).
    static bool IsWhiteSpace(char c);
    static bool IsDecimalDigit(char c);
    static checked_value<unsigned int> DecimalDigitValue(char c);
    static char ToLowerChar(char c);
    static char ToUpperChar(char c);

    // UTF-16 at the operating-system boundary. Encoding 1 is UTF-8, 3 is code page 932 (towards
    // UTF-16 only); every other number is read as UTF-8. Input ends at its first NUL; invalid
    // bytes become U+FFFD. The result is NUL-terminated and shared by its copies.
    using WideText = std::shared_ptr<char16_t[]>;
    static WideText ToWide(const String& text, int encoding);
    static WideText ToWide(const char* text, int encoding);
    static WideText ToWide(const char* text, unsigned int maxCount, int encoding);
    // From UTF-8.
    WideText ToWide() const { return ToWide(*this, 1); }
    // Encoding 1 and every other number write UTF-8; unpaired surrogates become U+FFFD.
    static String FromWide(const char16_t* text, int encoding);
    static String FromWide(std::u16string_view text, int encoding);
    static unsigned int WideLength(const char16_t* text);

    // The process-wide decimal separator used when numbers are written for display and
    // accepted when they are read. Read from the user's locale on first use (never at load);
    // the setter is for start-up code and tests (any thread; relaxed atomic).
    static char DecimalSeparator();
    static void SetDecimalSeparator(char separator);
    // Reads the user's locale separator again ('.' when it cannot be read) and stores it.
    static void LoadLocaleDecimalSeparator();

private:
    static String NumberDoubleWith(double value, checked_value<int> precision, char format, char separator);

    std::string m_text;
};

} // namespace XqCore::Private

template <> struct std::hash<XqCore::Private::String> {
    // Consistent with operator==: only the bytes before the first NUL count.
    std::size_t operator()(const XqCore::Private::String& s) const noexcept
    {
        return std::hash<std::string_view>()(std::string_view(s.c_str()));
    }
};
