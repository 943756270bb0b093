#pragma once

#include "canvas/draw/SVGPathStore.h"
#include "canvas/draw/XMLSAXParser.h"

#include <cstdint>
#include <string>

namespace agg::svg {

// Splits path data and point lists into command letters and numbers.
class path_tokenizer {
public:
    path_tokenizer();

    void set_path_str(const char* text);
    // The next command or number; false when no text is set or it is used up.
    bool next();
    // The next number, which must still belong to `command`.
    double next(char command);

    char last_command() const { return m_last_command; }
    double last_number() const { return m_last_number; }
    // Whether the last `next` read any characters of a number.
    bool read_number() const { return m_read_number; }

private:
    struct char_set {
        std::uint8_t bits[32] = {};
        void add(const char* chars);
        bool has(char c) const
        {
            const auto u = static_cast<unsigned char>(c);
            return (bits[u >> 3] >> (u & 7)) & 1;
        }
    };

    void parse_number();

    char_set m_separators;
    char_set m_commands;
    char_set m_numeric;
    const char* m_path = nullptr;
    double m_last_number = 0.0;
    char m_last_command = 0;
    bool m_read_number = false;
};

// The elements, presentation attributes, colours, transforms and path data of the SVG subset that
// the canvas draws, read into a path store. Every error throws svg::exception; what was added
// before it stays in the store. UI thread.
class svg_parser : public Util::XMLSAXParser {
public:
    explicit svg_parser(path_store& paths);

    void start_element(const char* name, const Util::XMLAttributes& attributes);
    void end_element(const char* name);
    void add_title_text(const char* text);
    const char* title() const { return m_title; }
    // Forgets the title and the open elements, for another document.
    void reset();

private:
    bool parse_attr(const char* name, const char* value);
    void parse_style(const char* text);
    void parse_transform(const char* text);
    void parse_path_data(const char* data);
    // Applies the presentation attributes in document order and reads the shape's own numbers by name.
    void parse_shape_attrs(const Util::XMLAttributes& attributes, const char* const (&names)[4],
                           double (&values)[4]);
    void parse_rect(const Util::XMLAttributes& attributes);
    void parse_line(const Util::XMLAttributes& attributes);
    void parse_poly(const Util::XMLAttributes& attributes, bool close);

    path_store& m_paths;
    path_tokenizer m_tokenizer;
    char m_title[256] = {};
    unsigned m_title_len = 0;
    bool m_title_flag = false;
    bool m_path_flag = false;
    std::string m_attr_name;
    std::string m_attr_value;
};

// Reads the colour of a fill or stroke: "#" and hexadecimal digits, or a colour keyword.
rgba8 parse_color(const char* text);

// Passes the XML reader's callbacks to the SVG parser.
class svg_xml_handler : public Util::XMLSAXParserHandler {
public:
    explicit svg_xml_handler(svg_parser& parser) : m_parser(parser) {}
    void startElement(const char* name, const Util::XMLAttributes& attributes) override;
    void endElement(const char* name) override;
    void characters(const char* text) override;

private:
    svg_parser& m_parser;
};

} // namespace agg::svg
