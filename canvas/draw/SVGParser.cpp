/*
 * Turns SVG elements into calls on a path_store. The XML handler passes element starts, ends and
 * text to svg_parser, which keeps the title and sends shapes and presentation attributes to the
 * store. Path data and point lists go through one shared path_tokenizer, restarted by set_path_str
 * for each string, while style text is split and fed back through parse_attr. Numbers are read by
 * to_number whatever the locale, and content that cannot be accepted is reported by throwing,
 * which can leave a shape half built in the store.
 */
#include "canvas/draw/SVGParser.h"

#include "XqBase/common/HexDigit.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace agg::svg {

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The C library's atof over [text, end), but independent of the process's locale: the longest
// number at the start after white space; 0 when there is none. `stop`, when given, receives the
// end of the number read, or `text` when there is none.
double to_number(const char* text, const char* end, const char** stop = nullptr)
{
    const char* const start = text;
    if (stop)
        *stop = start;
    while (text < end && is_space(*text))
        ++text;
    // std::from_chars takes a minus but no plus, so the plus is skipped by hand. A second sign
    // must be refused here, or "+-5" would be read as -5.
    if (text < end && *text == '+') {
        ++text;
        if (text < end && (*text == '+' || *text == '-'))
            return 0.0;
    }
    double value = 0.0;
    // When nothing can be read, `stop` still points at the original start, before the white space;
    // parse_transform_args relies on that to notice that no number was found.
    const auto [last, error] = std::from_chars(text, end, value);
    if (error == std::errc::invalid_argument)
        return 0.0;
    if (stop)
        *stop = last;
    if (error == std::errc::result_out_of_range) {
        // Overflow is refused later as out of range; a negative exponent only underflows.
        const char* e = static_cast<const char*>(std::memchr(text, 'e', last - text));
        if (!e)
            e = static_cast<const char*>(std::memchr(text, 'E', last - text));
        // std::from_chars leaves the value unchanged when it is out of range, so the result is
        // chosen from the text: "1e-400" gives 0, "1e400" gives HUGE_VAL and "-1e400" gives
        // -HUGE_VAL.
        const double huge = *text == '-' ? -HUGE_VAL : HUGE_VAL;
        return e && e + 1 < last && e[1] == '-' ? 0.0 : huge;
    }
    return value;
}

double to_number(const char* text)
{
    return to_number(text, text + std::strlen(text));
}

// A number of an attribute: leading blanks skipped, the rest read like atof, then range-checked.
double parse_double(const char* text)
{
    // Text after the number is ignored, so "10px" gives 10, and text without a number gives 0.
    return checked_number(to_number(text));
}

// The name holds at most 21 characters and its terminating zero; parse_color uses the same limit.
// A new entry must go in at its strcmp position, or the binary search can miss it and its
// neighbours.
struct named_color {
    char name[22];
    int8u r, g, b, a;
};

// SVG's colour keywords, sorted for binary search; the last entry closes the table.
const named_color kColors[] = {
    {"aliceblue", 240, 248, 255, 255},
    {"antiquewhite", 250, 235, 215, 255},
    {"aqua", 0, 255, 255, 255},
    {"aquamarine", 127, 255, 212, 255},
    {"azure", 240, 255, 255, 255},
    {"beige", 245, 245, 220, 255},
    {"bisque", 255, 228, 196, 255},
    {"black", 0, 0, 0, 255},
    {"blanchedalmond", 255, 235, 205, 255},
    {"blue", 0, 0, 255, 255},
    {"blueviolet", 138, 43, 226, 255},
    {"brown", 165, 42, 42, 255},
    {"burlywood", 222, 184, 135, 255},
    {"cadetblue", 95, 158, 160, 255},
    {"chartreuse", 127, 255, 0, 255},
    {"chocolate", 210, 105, 30, 255},
    {"coral", 255, 127, 80, 255},
    {"cornflowerblue", 100, 149, 237, 255},
    {"cornsilk", 255, 248, 220, 255},
    {"crimson", 220, 20, 60, 255},
    {"cyan", 0, 255, 255, 255},
    {"darkblue", 0, 0, 139, 255},
    {"darkcyan", 0, 139, 139, 255},
    {"darkgoldenrod", 184, 134, 11, 255},
    {"darkgray", 169, 169, 169, 255},
    {"darkgreen", 0, 100, 0, 255},
    {"darkgrey", 169, 169, 169, 255},
    {"darkkhaki", 189, 183, 107, 255},
    {"darkmagenta", 139, 0, 139, 255},
    {"darkolivegreen", 85, 107, 47, 255},
    {"darkorange", 255, 140, 0, 255},
    {"darkorchid", 153, 50, 204, 255},
    {"darkred", 139, 0, 0, 255},
    {"darksalmon", 233, 150, 122, 255},
    {"darkseagreen", 143, 188, 143, 255},
    {"darkslateblue", 72, 61, 139, 255},
    {"darkslategray", 47, 79, 79, 255},
    {"darkslategrey", 47, 79, 79, 255},
    {"darkturquoise", 0, 206, 209, 255},
    {"darkviolet", 148, 0, 211, 255},
    {"deeppink", 255, 20, 147, 255},
    {"deepskyblue", 0, 191, 255, 255},
    {"dimgray", 105, 105, 105, 255},
    {"dimgrey", 105, 105, 105, 255},
    {"dodgerblue", 30, 144, 255, 255},
    {"firebrick", 178, 34, 34, 255},
    {"floralwhite", 255, 250, 240, 255},
    {"forestgreen", 34, 139, 34, 255},
    {"fuchsia", 255, 0, 255, 255},
    {"gainsboro", 220, 220, 220, 255},
    {"ghostwhite", 248, 248, 255, 255},
    {"gold", 255, 215, 0, 255},
    {"goldenrod", 218, 165, 32, 255},
    {"gray", 128, 128, 128, 255},
    {"green", 0, 128, 0, 255},
    {"greenyellow", 173, 255, 47, 255},
    {"grey", 128, 128, 128, 255},
    {"honeydew", 240, 255, 240, 255},
    {"hotpink", 255, 105, 180, 255},
    {"indianred", 205, 92, 92, 255},
    {"indigo", 75, 0, 130, 255},
    {"ivory", 255, 255, 240, 255},
    {"khaki", 240, 230, 140, 255},
    {"lavender", 230, 230, 250, 255},
    {"lavenderblush", 255, 240, 245, 255},
    {"lawngreen", 124, 252, 0, 255},
    {"lemonchiffon", 255, 250, 205, 255},
    {"lightblue", 173, 216, 230, 255},
    {"lightcoral", 240, 128, 128, 255},
    {"lightcyan", 224, 255, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210, 255},
    {"lightgray", 211, 211, 211, 255},
    {"lightgreen", 144, 238, 144, 255},
    {"lightgrey", 211, 211, 211, 255},
    {"lightpink", 255, 182, 193, 255},
    {"lightsalmon", 255, 160, 122, 255},
    {"lightseagreen", 32, 178, 170, 255},
    {"lightskyblue", 135, 206, 250, 255},
    {"lightslategray", 119, 136, 153, 255},
    {"lightslategrey", 119, 136, 153, 255},
    {"lightsteelblue", 176, 196, 222, 255},
    {"lightyellow", 255, 255, 224, 255},
    {"lime", 0, 255, 0, 255},
    {"limegreen", 50, 205, 50, 255},
    {"linen", 250, 240, 230, 255},
    {"magenta", 255, 0, 255, 255},
    {"maroon", 128, 0, 0, 255},
    {"mediumaquamarine", 102, 205, 170, 255},
    {"mediumblue", 0, 0, 205, 255},
    {"mediumorchid", 186, 85, 211, 255},
    {"mediumpurple", 147, 112, 219, 255},
    {"mediumseagreen", 60, 179, 113, 255},
    {"mediumslateblue", 123, 104, 238, 255},
    {"mediumspringgreen", 0, 250, 154, 255},
    {"mediumturquoise", 72, 209, 204, 255},
    {"mediumvioletred", 199, 21, 133, 255},
    {"midnightblue", 25, 25, 112, 255},
    {"mintcream", 245, 255, 250, 255},
    {"mistyrose", 255, 228, 225, 255},
    {"moccasin", 255, 228, 181, 255},
    {"navajowhite", 255, 222, 173, 255},
    {"navy", 0, 0, 128, 255},
    {"oldlace", 253, 245, 230, 255},
    {"olive", 128, 128, 0, 255},
    {"olivedrab", 107, 142, 35, 255},
    {"orange", 255, 165, 0, 255},
    {"orangered", 255, 69, 0, 255},
    {"orchid", 218, 112, 214, 255},
    {"palegoldenrod", 238, 232, 170, 255},
    {"palegreen", 152, 251, 152, 255},
    {"paleturquoise", 175, 238, 238, 255},
    {"palevioletred", 219, 112, 147, 255},
    {"papayawhip", 255, 239, 213, 255},
    {"peachpuff", 255, 218, 185, 255},
    {"peru", 205, 133, 63, 255},
    {"pink", 255, 192, 203, 255},
    {"plum", 221, 160, 221, 255},
    {"powderblue", 176, 224, 230, 255},
    {"purple", 128, 0, 128, 255},
    {"red", 255, 0, 0, 255},
    {"rosybrown", 188, 143, 143, 255},
    {"royalblue", 65, 105, 225, 255},
    {"saddlebrown", 139, 69, 19, 255},
    {"salmon", 250, 128, 114, 255},
    {"sandybrown", 244, 164, 96, 255},
    {"seagreen", 46, 139, 87, 255},
    {"seashell", 255, 245, 238, 255},
    {"sienna", 160, 82, 45, 255},
    {"silver", 192, 192, 192, 255},
    {"skyblue", 135, 206, 235, 255},
    {"slateblue", 106, 90, 205, 255},
    {"slategray", 112, 128, 144, 255},
    {"slategrey", 112, 128, 144, 255},
    {"snow", 255, 250, 250, 255},
    {"springgreen", 0, 255, 127, 255},
    {"steelblue", 70, 130, 180, 255},
    {"tan", 210, 180, 140, 255},
    {"teal", 0, 128, 128, 255},
    {"thistle", 216, 191, 216, 255},
    {"tomato", 255, 99, 71, 255},
    {"turquoise", 64, 224, 208, 255},
    {"violet", 238, 130, 238, 255},
    {"wheat", 245, 222, 179, 255},
    {"white", 255, 255, 255, 255},
    {"whitesmoke", 245, 245, 245, 255},
    {"yellow", 255, 255, 0, 255},
    {"yellowgreen", 154, 205, 50, 255},
    {"zzzzzzzzzzz", 0, 0, 0, 0},
};

// Compares the prefix only; whatever follows it in the text is not looked at.
bool starts_with(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

// Accepts a hexadecimal colour or a keyword from the table, matched exactly and in lower case, and
// throws for anything else. The word "none" is not a colour here: parse_attr handles it before
// calling.
rgba8 parse_color(const char* text)
{
    while (*text == ' ')
        ++text;
    if (*text == '#') {
        std::uint32_t value = 0;
        unsigned digits = 0;
        // Reading stops at the first character that is not a hexadecimal digit, which includes the
        // terminating zero.
        for (const char* p = text + 1; XqCore::Private::HexDigitValue(*p) >= 0; ++p, ++digits)
            value = value << 4 | static_cast<std::uint32_t>(XqCore::Private::HexDigitValue(*p));
        // Three digits are the short form: each stands for itself twice.
        if (digits == 3)
            return rgba8(((value >> 8) & 0xF) * 17, ((value >> 4) & 0xF) * 17, (value & 0xF) * 17, 255);
        // "#ff8000" gives 255, 128, 0. In the short form above, multiplying by 17 repeats the
        // digit: "#f80" gives 15 * 17 = 255, 8 * 17 = 136 and 0.
        return rgba8((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, 255);
    }
    const std::size_t length = std::strlen(text);
    // A longer text cannot equal any table name, so the search is skipped.
    if (length <= 21) {
        // lower_bound gives the first name not less than the text, which may be a different one,
        // so equality is tested afterwards.
        const auto found =
            std::lower_bound(std::begin(kColors), std::end(kColors), text,
                             [](const named_color& c, const char* t) { return std::strcmp(c.name, t) < 0; });
        if (found != std::end(kColors) && std::strcmp(found->name, text) == 0)
            return rgba8(found->r, found->g, found->b, found->a);
    }
    throw exception("parse_color: Invalid color name '%s'", text);
}

// Adds to a set with one bit per character value, eight to a byte: ',' is 44, so it sets bit 4 of
// byte 5. Calls accumulate. The unsigned cast keeps characters above 127 from giving a negative
// index.
void path_tokenizer::char_set::add(const char* chars)
{
    for (; *chars; ++chars) {
        const auto u = static_cast<unsigned char>(*chars);
        bits[u >> 3] |= static_cast<std::uint8_t>(1u << (u & 7));
    }
}

path_tokenizer::path_tokenizer()
{
    m_separators.add(" ,\t\n\r");
    // The signs are in this set so that the scan in next() stops at them, but next() treats them
    // as the start of a number. F, f, P and p are taken as commands here and refused later by the
    // default case of parse_path_data.
    m_commands.add("+-MmZzLlHhVvCcSsQqTtAaFfPp");
    m_numeric.add(".Ee0123456789");
}

// Only the pointer is kept, so the text must stay alive until the scan is over. The last command
// goes back to 0, which makes path data that starts with a number end in the invalid command case.
void path_tokenizer::set_path_str(const char* text)
{
    m_path = text;
    m_last_command = 0;
    m_last_number = 0.0;
    m_read_number = false;
}

// Moves on by one number, together with the command letter before it if there is one. Without a
// new letter the last command stays in force: "L10-5" gives L with 10, then L with -5. Returns
// false at the end of the text and throws on a character that belongs to none of the three sets.
bool path_tokenizer::next()
{
    if (!m_path)
        return false;
    while (*m_path && !m_commands.has(*m_path) && !m_numeric.has(*m_path)) {
        if (!m_separators.has(*m_path))
            throw exception("path_tokenizer::next : Invalid Character %c", *m_path);
        ++m_path;
    }
    m_read_number = false;
    if (!*m_path)
        return false;
    if (m_commands.has(*m_path) && *m_path != '+' && *m_path != '-') {
        m_last_command = *m_path++;
        while (*m_path && m_separators.has(*m_path))
            ++m_path;
        // A letter that ends the text, such as a final Z, still counts as a token; read_number()
        // is then false.
        if (!*m_path)
            return true;
    }
    // When another letter follows directly, as in "Z M", this reads nothing and leaves that letter
    // for the next call.
    parse_number();
    return true;
}

// Copies one number into a local buffer and converts it. The limit of 255 characters is tested
// before each write, so a longer run is cut there and the rest is read as the next number.
void path_tokenizer::parse_number()
{
    char text[256];
    std::size_t length = 0;
    while (length < 255 && (*m_path == '+' || *m_path == '-'))
        text[length++] = *m_path++;
    // A second point or exponent starts the next number; an exponent's sign belongs to this one.
    bool point = false, exponent = false;
    while (length < 255 && m_numeric.has(*m_path)) {
        const char c = *m_path;
        if (c == '.') {
            // "1.5.5" is therefore 1.5 and then .5.
            if (point || exponent)
                break;
            point = true;
        } else if (c == 'e' || c == 'E') {
            if (exponent)
                break;
            exponent = true;
            // The exponent's sign is taken here because the loop condition does not accept signs.
            // In "1e-3-2" the first minus stays with the exponent, while the second ends the
            // number and starts -2.
            text[length++] = *m_path++;
            if (length < 255 && (*m_path == '+' || *m_path == '-'))
                text[length++] = *m_path++;
            continue;
        }
        text[length++] = *m_path++;
    }
    m_read_number = length > 0;
    if (!m_read_number) {
        m_last_number = 0.0;
        return;
    }
    const double value = to_number(text, text + length);
    // Written as a negated comparison so that NaN would fail it too; the infinity that to_number
    // returns on overflow is refused here.
    if (!(std::fabs(value) <= kMaxNumber))
        throw exception("parse_path: Number out of range");
    m_last_number = value;
}

// Fetches a further parameter of a command already begun. It throws when the text ends or a
// different letter comes first, so "L 5 M 1 2" fails at the M instead of borrowing its number.
double path_tokenizer::next(char command)
{
    if (!next())
        throw exception("parse_path: Unexpected end of path");
    if (m_last_command != command)
        throw exception("parse_path: Command %c: bad or missing parameters", command);
    return m_last_number;
}

svg_parser::svg_parser(path_store& paths) : m_paths(paths)
{
    // Both strings are reused for each style declaration, so short ones need no new allocation.
    m_attr_name.reserve(127);
    m_attr_value.reserve(1023);
}

// Clears the title and the element flags only. The paths belong to the caller, which clears them
// itself, as SVGDocument::Load does, and the tokenizer is restarted by set_path_str.
void svg_parser::reset()
{
    m_title[0] = 0;
    m_title_len = 0;
    m_title_flag = false;
    m_path_flag = false;
}

// Elements not named here add nothing themselves, but their children still arrive as calls of
// their own and are drawn. Attributes that parse_attr does not know are ignored on groups and
// paths.
void svg_parser::start_element(const char* name, const Util::XMLAttributes& attributes)
{
    if (std::strcmp(name, "title") == 0) {
        m_title_flag = true;
    } else if (std::strcmp(name, "g") == 0) {
        // Balanced by the pop_attr in end_element, so the group's attributes end with the group.
        m_paths.push_attr();
        // Every presentation attribute of a group applies, in document order, as on a path.
        for (const auto& [attribute, value] : attributes)
            parse_attr(attribute.c_str(), value.c_str());
    } else if (std::strcmp(name, "path") == 0) {
        if (m_path_flag)
            throw exception("start_element: Nested path");
        m_paths.begin_path();
        for (const auto& [attribute, value] : attributes) {
            if (attribute == "d")
                parse_path_data(value.c_str());
            else
                parse_attr(attribute.c_str(), value.c_str());
        }
        m_paths.end_path();
        // Stays set until the element ends, so a path inside a path is refused, while paths that
        // follow each other are accepted.
        m_path_flag = true;
    } else if (std::strcmp(name, "rect") == 0) {
        parse_rect(attributes);
    } else if (std::strcmp(name, "line") == 0) {
        parse_line(attributes);
    } else if (std::strcmp(name, "polyline") == 0) {
        parse_poly(attributes, false);
    } else if (std::strcmp(name, "polygon") == 0) {
        parse_poly(attributes, true);
    }
}

void svg_parser::end_element(const char* name)
{
    if (std::strcmp(name, "title") == 0)
        m_title_flag = false;
    else if (std::strcmp(name, "g") == 0)
        m_paths.pop_attr();
    else if (std::strcmp(name, "path") == 0)
        m_path_flag = false;
}

// Appends, because an XML reader may deliver one title in several pieces. What does not fit is cut
// off; the length never exceeds the array size minus one, so the room cannot wrap below zero and
// the terminating zero has its place.
void svg_parser::add_title_text(const char* text)
{
    if (!m_title_flag)
        return;
    const std::size_t room = sizeof m_title - 1 - m_title_len;
    const std::size_t length = std::min(room, std::strlen(text));
    std::memcpy(m_title + m_title_len, text, length);
    m_title_len += static_cast<unsigned>(length);
    m_title[m_title_len] = 0;
}

// Applies one presentation attribute to the store's current attributes. The result tells whether
// the name was known, not whether the value was: an unknown line cap or join changes nothing and
// still returns true. parse_shape_attrs and parse_poly use the result to pick out the geometry
// attributes.
bool svg_parser::parse_attr(const char* name, const char* value)
{
    if (std::strcmp(name, "style") == 0) {
        parse_style(value);
    } else if (std::strcmp(name, "fill") == 0) {
        if (std::strcmp(value, "none") == 0)
            m_paths.fill_none();
        else
            m_paths.fill(parse_color(value));
    } else if (std::strcmp(name, "fill-opacity") == 0) {
        m_paths.fill_opacity(parse_double(value));
    } else if (std::strcmp(name, "stroke") == 0) {
        if (std::strcmp(value, "none") == 0)
            m_paths.stroke_none();
        else
            m_paths.stroke(parse_color(value));
    } else if (std::strcmp(name, "stroke-width") == 0) {
        m_paths.stroke_width(parse_double(value));
    } else if (std::strcmp(name, "stroke-linecap") == 0) {
        if (std::strcmp(value, "butt") == 0)
            m_paths.line_cap(butt_cap);
        else if (std::strcmp(value, "square") == 0)
            m_paths.line_cap(square_cap);
        else if (std::strcmp(value, "round") == 0)
            m_paths.line_cap(round_cap);
    } else if (std::strcmp(name, "stroke-linejoin") == 0) {
        if (std::strcmp(value, "miter") == 0)
            m_paths.line_join(miter_join);
        else if (std::strcmp(value, "round") == 0)
            m_paths.line_join(round_join);
        else if (std::strcmp(value, "bevel") == 0)
            m_paths.line_join(bevel_join);
    } else if (std::strcmp(name, "stroke-miterlimit") == 0) {
        m_paths.miter_limit(parse_double(value));
    } else if (std::strcmp(name, "stroke-opacity") == 0) {
        m_paths.stroke_opacity(parse_double(value));
    } else if (std::strcmp(name, "transform") == 0) {
        parse_transform(value);
    } else {
        return false;
    }
    return true;
}

// Splits the text at semicolons, then each declaration at its first colon, and trims both halves:
// " fill : red ; stroke:none" gives fill with red and stroke with none. Declarations are applied
// in order, so a later one overrides an earlier one of the same name.
void svg_parser::parse_style(const char* text)
{
    while (*text) {
        while (*text && is_space(*text))
            ++text;
        const char* start = text;
        while (*text && *text != ';')
            ++text;
        const char* end = text;
        if (*text)
            ++text;
        while (end > start && (end[-1] == ';' || is_space(end[-1])))
            --end;
        // Empty declarations, as in ";;" or after a final semicolon, are skipped.
        if (end == start)
            continue;
        // Without a colon the whole declaration becomes the name and the value is empty.
        const char* colon = start;
        while (colon < end && *colon != ':')
            ++colon;
        const char* name_end = colon;
        while (name_end > start && (name_end[-1] == ':' || is_space(name_end[-1])))
            --name_end;
        const char* value = colon;
        while (value < end && (*value == ':' || is_space(*value)))
            ++value;
        // parse_attr needs zero-terminated strings, and these parts lie in the middle of the style
        // text.
        m_attr_name.assign(start, name_end);
        m_attr_value.assign(value, end);
        parse_attr(m_attr_name.c_str(), m_attr_value.c_str());
    }
}

namespace {

// The numbers between the parentheses of the transform function at `text`; returns the length
// read, up to and including the ')'.
std::size_t parse_transform_args(const char* text, double* args, unsigned max_args, unsigned& count)
{
    count = 0;
    const char* open = std::strchr(text, '(');
    const char* close = open ? std::strchr(open, ')') : nullptr;
    if (!close)
        throw exception("parse_transform_args: Invalid syntax");
    // strchr also finds the terminating zero of its string, so a zero character is ruled out
    // first.
    const auto is_number_char = [](char c) { return c && std::strchr("0123456789+-.eE", c); };
    for (const char* p = open; p < close;) {
        // Commas, blanks and other characters outside a number all work as separators.
        if (!is_number_char(*p)) {
            ++p;
            continue;
        }
        // Checked before the write, so `args` needs room for only `max_args` values.
        if (count >= max_args)
            throw exception("parse_transform_args: Too many arguments");
        // A number ends where it cannot go on, so "10-5" is two; a run that is no number counts as 0.
        const char* stop = p;
        args[count++] = to_number(p, close, &stop);
        // If nothing was read, the whole run is stepped over; otherwise the loop would stay at the
        // same place.
        if (stop > p)
            p = stop;
        else
            while (p < close && is_number_char(*p))
                ++p;
    }
    // Counted from `text`, so the function's name is included and the caller can step over the
    // whole call.
    return static_cast<std::size_t>(close + 1 - text);
}

// Builds the matrix of one transform function in `m` and returns the length of its text, or 0 with
// `m` unchanged when the name is not known.
std::size_t parse_transform_function(const char* text, trans_affine& m)
{
    double a[6] = {};
    unsigned n = 0;
    std::size_t length = 0;
    constexpr double kDegrees = 3.141592653589793 / 180.0;
    if (starts_with(text, "matrix")) {
        length = parse_transform_args(text, a, 6, n);
        if (n != 6)
            throw exception("parse_matrix: Invalid number of arguments");
        // SVG lists matrix values in the order that AGG's constructor takes them: sx, shy, shx,
        // sy, tx, ty.
        m = trans_affine(a[0], a[1], a[2], a[3], a[4], a[5]);
    } else if (starts_with(text, "translate")) {
        length = parse_transform_args(text, a, 2, n);
        // A missing second value means 0 here, but for scale it repeats the first: "translate(5)"
        // moves by (5, 0), "scale(2)" doubles both axes.
        m = trans_affine_translation(a[0], n == 2 ? a[1] : 0.0);
    } else if (starts_with(text, "rotate")) {
        length = parse_transform_args(text, a, 3, n);
        if (n == 1) {
            m = trans_affine_rotation(a[0] * kDegrees);
        } else if (n == 3) {
            // The centre is moved to the origin, rotated about and moved back. For "rotate(90, 10,
            // 0)" the point (20, 0) goes to (10, 0), then (0, 10), then (10, 10).
            m = trans_affine_translation(-a[1], -a[2]);
            m *= trans_affine_rotation(a[0] * kDegrees);
            m *= trans_affine_translation(a[1], a[2]);
        } else {
            throw exception("parse_rotate: Invalid number of arguments");
        }
    } else if (starts_with(text, "scale")) {
        length = parse_transform_args(text, a, 2, n);
        m = trans_affine_scaling(a[0], n == 2 ? a[1] : a[0]);
    } else if (starts_with(text, "skewX")) {
        length = parse_transform_args(text, a, 1, n);
        m = trans_affine_skewing(a[0] * kDegrees, 0.0);
    } else if (starts_with(text, "skewY")) {
        length = parse_transform_args(text, a, 1, n);
        m = trans_affine_skewing(0.0, a[0] * kDegrees);
    }
    return length;
}

} // namespace

// Applies a list of functions one by one to the current transform. Blanks, commas and names that
// are not known are passed over a character at a time.
void svg_parser::parse_transform(const char* text)
{
    while (*text) {
        trans_affine m;
        const std::size_t length = *text >= 'a' && *text <= 'z' ? parse_transform_function(text, m) : 0;
        if (length == 0) {
            ++text;
            continue;
        }
        // The function applies to points first, then what the style held before.
        trans_affine& t = m_paths.transform();
        // From an identity, "translate(10,0) scale(2)" takes x = 1 to 2 and then to 12: the
        // function written last acts on the points first.
        m *= t;
        // All six values are checked before the store's transform is replaced. The negated
        // comparison also catches NaN, which an overflowing product can leave behind.
        for (const double c : {m.sx, m.shy, m.shx, m.sy, m.tx, m.ty})
            if (!(std::fabs(c) <= kMaxNumber))
                throw exception("parse_transform: Transform out of range");
        t = m;
        text += length;
    }
}

// Each pass handles one full set of parameters. tok.next() has already read the first number into
// `arg`, and tok.next(cmd) fetches the others, insisting on the same command. Further numbers
// repeat the command: "L1 2 3 4" draws two lines. A lower-case letter makes the coordinates
// relative.
void svg_parser::parse_path_data(const char* data)
{
    path_tokenizer& tok = m_tokenizer;
    tok.set_path_str(data);
    while (tok.next()) {
        const char cmd = tok.last_command();
        const bool rel = cmd >= 'a' && cmd <= 'z';
        const double arg = tok.last_number();
        switch (cmd) {
        case 'M':
        case 'm': {
            const double y = tok.next(cmd);
            m_paths.move_to(arg, y, rel);
            break;
        }
        case 'L':
        case 'l': {
            const double y = tok.next(cmd);
            m_paths.line_to(arg, y, rel);
            break;
        }
        case 'H':
        case 'h':
            m_paths.hline_to(arg, rel);
            break;
        case 'V':
        case 'v':
            m_paths.vline_to(arg, rel);
            break;
        case 'Q':
        case 'q': {
            // Separate declarations read the numbers from left to right. As arguments of one call
            // they could be read in any order.
            const double y1 = tok.next(cmd), x = tok.next(cmd), y = tok.next(cmd);
            m_paths.curve3(arg, y1, x, y, rel);
            break;
        }
        case 'T':
        case 't': {
            const double y = tok.next(cmd);
            // This overload gets no control point: in SVG a T curve derives it from the curve
            // before. S does the same for its first control point.
            m_paths.curve3(arg, y, rel);
            break;
        }
        case 'C':
        case 'c': {
            const double y1 = tok.next(cmd), x2 = tok.next(cmd), y2 = tok.next(cmd);
            const double x = tok.next(cmd), y = tok.next(cmd);
            m_paths.curve4(arg, y1, x2, y2, x, y, rel);
            break;
        }
        case 'S':
        case 's': {
            const double y2 = tok.next(cmd), x = tok.next(cmd), y = tok.next(cmd);
            m_paths.curve4(arg, y2, x, y, rel);
            break;
        }
        case 'Z':
        case 'z':
            // A closepath takes no numbers.
            if (tok.read_number())
                throw exception("parse_path: Number after closepath");
            m_paths.close_subpath();
            break;
        case 'A':
        case 'a':
            throw exception("parse_path: Command A: NOT IMPLEMENTED YET");
        default:
            throw exception("parse_path: Invalid Command %c", cmd);
        }
    }
}

// Applies the presentation attributes and stores the numbers of the four named attributes at the
// matching positions. Values whose attribute is absent stay as the caller set them, which is 0 for
// both callers.
void svg_parser::parse_shape_attrs(const Util::XMLAttributes& attributes, const char* const (&names)[4],
                                   double (&values)[4])
{
    for (const auto& [name, value] : attributes) {
        if (parse_attr(name.c_str(), value.c_str()))
            continue;
        for (int i = 0; i < 4; ++i)
            if (name == names[i])
                values[i] = parse_double(value.c_str());
    }
}

// A rectangle without width or height, including one that leaves either out, adds no vertices, but
// begin_path and end_path are still paired.
void svg_parser::parse_rect(const Util::XMLAttributes& attributes)
{
    m_paths.begin_path();
    double v[4] = {};
    parse_shape_attrs(attributes, {"x", "y", "width", "height"}, v);
    const double x = v[0], y = v[1], w = v[2], h = v[3];
    if (w != 0 && h != 0) {
        if (w < 0)
            throw exception("parse_rect: Invalid width: %f", w);
        if (h < 0)
            throw exception("parse_rect: Invalid height: %f", h);
        // With x 10, y 20, width 30 and height 40 the corners are (10, 20), (40, 20), (40, 60) and
        // (10, 60).
        m_paths.move_to(x, y);
        m_paths.line_to(x + w, y);
        m_paths.line_to(x + w, y + h);
        m_paths.line_to(x, y + h);
        m_paths.close_subpath();
    }
    m_paths.end_path();
}

// The fill is switched off after the attributes have been read, so that a fill attribute on the
// line cannot turn it on again.
void svg_parser::parse_line(const Util::XMLAttributes& attributes)
{
    m_paths.begin_path();
    double v[4] = {};
    parse_shape_attrs(attributes, {"x1", "y1", "x2", "y2"}, v);
    // A line encloses nothing; filled, its outward contour would paint it as a band.
    m_paths.fill_none();
    m_paths.move_to(v[0], v[1]);
    m_paths.line_to(v[2], v[3]);
    m_paths.end_path();
}

// Handles polylines and, with `close`, polygons. The points must hold at least one pair and an
// even count of numbers: "0,0 10,0 10,5" gives one move_to and two line_to calls.
void svg_parser::parse_poly(const Util::XMLAttributes& attributes, bool close)
{
    m_paths.begin_path();
    for (const auto& [name, value] : attributes) {
        // parse_attr runs first for its effect; only a name that it does not know can be the point
        // list.
        if (parse_attr(name.c_str(), value.c_str()) || name != "points")
            continue;
        m_tokenizer.set_path_str(value.c_str());
        if (!m_tokenizer.next())
            throw exception("parse_poly: Too few coordinates");
        const double x = m_tokenizer.last_number();
        if (!m_tokenizer.next())
            throw exception("parse_poly: Too few coordinates");
        m_paths.move_to(x, m_tokenizer.last_number());
        // The text may end only here, between pairs; ending after an x throws.
        while (m_tokenizer.next()) {
            const double px = m_tokenizer.last_number();
            if (!m_tokenizer.next())
                throw exception("parse_poly: Odd number of coordinates");
            m_paths.line_to(px, m_tokenizer.last_number());
        }
    }
    if (close)
        m_paths.close_subpath();
    m_paths.end_path();
}

void svg_xml_handler::startElement(const char* name, const Util::XMLAttributes& attributes)
{
    m_parser.start_element(name, attributes);
}

void svg_xml_handler::endElement(const char* name)
{
    m_parser.end_element(name);
}

// Receives the text of every element; add_title_text drops what lies outside a title.
void svg_xml_handler::characters(const char* text)
{
    m_parser.add_title_text(text);
}

} // namespace agg::svg
