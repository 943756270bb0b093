#include "canvas/draw/SVGDocument.h"

#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/BaseMemoryDrawContext.h"

#include <agg_bounding_rect.h>
#include <libxml/xmlreader.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace Util {

void XMLSAXParserHandler::startElement(const char*, const XMLAttributes&) {}
void XMLSAXParserHandler::endElement(const char*) {}
void XMLSAXParserHandler::characters(const char*) {}

namespace {

// The attribute the reader stands on, its entity references left as written: the reader's own
// value would have the document's internal entities substituted.
std::string AttributeValue(xmlTextReaderPtr reader)
{
    std::string value;
    while (xmlTextReaderReadAttributeValue(reader) == 1) {
        const char* text = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ENTITY_REFERENCE) {
            const char* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
            value += std::string("&") + (name ? name : "") + ";";
        } else if (text) {
            value += text;
        }
    }
    return value;
}

} // namespace

bool ReadXMLFile(const std::string& path, XMLSAXParserHandler& handler, std::size_t maxBytes)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maxBytes)
        return false;
    // No XML_PARSE_NOENT and no DTD loading: entity references stay unexpanded.
    const std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeTextReader);
    if (!reader)
        return false;
    int status = 0;
    XMLAttributes attributes;
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        const char* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader.get()));
        if (type == XML_READER_TYPE_ELEMENT) {
            attributes.clear();
            // By number: reading a value moves the reader off its attribute.
            const int count = xmlTextReaderAttributeCount(reader.get());
            for (int i = 0; i < count && xmlTextReaderMoveToAttributeNo(reader.get(), i) == 1; ++i) {
                const char* attribute = reinterpret_cast<const char*>(xmlTextReaderConstName(reader.get()));
                std::string key = attribute ? attribute : "";
                attributes.emplace_back(std::move(key), AttributeValue(reader.get()));
            }
            xmlTextReaderMoveToElement(reader.get());
            const std::string element = name ? name : "";
            handler.startElement(element.c_str(), attributes);
            if (xmlTextReaderIsEmptyElement(reader.get()) == 1)
                handler.endElement(element.c_str());
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            handler.endElement(name ? name : "");
        } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
            const char* text = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader.get()));
            handler.characters(text ? text : "");
        }
    }
    return status == 0;
}

} // namespace Util

namespace agg::svg {

void path_renderer::begin_path()
{
    push_attr();
    cur_attr().index = m_storage.start_new_path();
}

void path_renderer::end_path()
{
    if (m_stack.empty())
        throw exception("end_path : The path was not begun");
    path_attributes attr = cur_attr();
    m_attributes.push_back(attr);
    pop_attr();
}

void path_renderer::push_attr()
{
    m_stack.push_back(m_stack.empty() ? path_attributes{} : m_stack.back());
}

void path_renderer::pop_attr()
{
    if (m_stack.empty())
        throw exception("pop_attr : Attribute stack is empty");
    m_stack.pop_back();
}

path_attributes& path_renderer::cur_attr()
{
    if (m_stack.empty())
        push_attr();
    return m_stack.back();
}

void path_renderer::arrange_orientations()
{
    m_storage.arrange_orientations_all_paths(path_flags_ccw);
}

bool path_renderer::bounds(double& minX, double& maxX, double& minY, double& maxY)
{
    bool first = true;
    for (const path_attributes& attr : m_attributes) {
        m_storage.rewind(attr.index);
        double x = 0, y = 0;
        unsigned cmd = 0;
        while (!is_stop(cmd = m_storage.vertex(&x, &y))) {
            if (!is_vertex(cmd))
                continue;
            attr.transform.transform(&x, &y);
            if (first) {
                minX = maxX = x;
                minY = maxY = y;
                first = false;
            } else {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    }
    return !first;
}

void path_renderer::clear()
{
    m_storage.remove_all();
    m_attributes.clear();
    m_stack.clear();
}

namespace {

bool Is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Numbers separated by white space or commas, read from its own copy of the text.
class NumberReader {
public:
    explicit NumberReader(std::string text)
        : m_text(std::move(text)), m_p(m_text.c_str()), m_end(m_p + m_text.size())
    {
    }
    NumberReader(const NumberReader&) = delete;
    NumberReader& operator=(const NumberReader&) = delete;
    void SkipSeparators()
    {
        while (m_p < m_end && (std::isspace(static_cast<unsigned char>(*m_p)) || *m_p == ','))
            ++m_p;
    }
    bool AtNumber()
    {
        SkipSeparators();
        return m_p < m_end && (std::isdigit(static_cast<unsigned char>(*m_p)) || *m_p == '-' || *m_p == '+' ||
                               *m_p == '.');
    }
    double Number()
    {
        if (!AtNumber())
            throw exception("parse_path: Invalid number");
        char* next = nullptr;
        const double v = std::strtod(m_p, &next);
        if (next == m_p || !std::isfinite(v))
            throw exception("parse_path: Invalid number");
        if (std::fabs(v) > kMaxNumber)
            throw exception("parse_path: Number out of range");
        m_p = next;
        return v;
    }
    // An arc flag: a single 0 or 1, possibly not separated from what follows.
    bool Flag()
    {
        SkipSeparators();
        if (m_p < m_end && (*m_p == '0' || *m_p == '1'))
            return *m_p++ == '1';
        throw exception("parse_path: Invalid arc flag");
    }
    bool AtEnd()
    {
        SkipSeparators();
        return m_p >= m_end;
    }
    char Command()
    {
        SkipSeparators();
        return *m_p++;
    }

private:
    std::string m_text;
    const char* m_p;
    const char* m_end;
};

rgba8 ParseColour(const std::string& text)
{
    const std::string v = Trim(text);
    if (v.size() == 7 && v[0] == '#') {
        const unsigned long c = std::strtoul(v.c_str() + 1, nullptr, 16);
        return rgba8((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
    }
    if (v.size() == 4 && v[0] == '#') {
        const unsigned long c = std::strtoul(v.c_str() + 1, nullptr, 16);
        return rgba8(((c >> 8) & 0xF) * 17, ((c >> 4) & 0xF) * 17, (c & 0xF) * 17, 255);
    }
    if (v.rfind("rgb(", 0) == 0 && v.back() == ')') {
        NumberReader r(v.substr(4, v.size() - 5));
        const auto channel = [&] { return static_cast<unsigned>(std::clamp(r.Number(), 0.0, 255.0)); };
        const unsigned red = channel(), green = channel(), blue = channel();
        return rgba8(red, green, blue, 255);
    }
    static const std::pair<const char*, std::uint32_t> kNamed[] = {
        {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},    {"green", 0x008000},
        {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"gray", 0x808080},  {"grey", 0x808080},
        {"orange", 0xFFA500}, {"lime", 0x00FF00},  {"cyan", 0x00FFFF}, {"magenta", 0xFF00FF},
    };
    for (const auto& [name, rgb] : kNamed)
        if (v == name)
            return rgba8((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    throw exception("parse_color: Invalid color name '" + v.substr(0, 32) + "'");
}

double ParseDouble(const std::string& text)
{
    NumberReader r(text);
    return r.Number();
}

int8u ParseOpacity(const std::string& text)
{
    return static_cast<int8u>(std::lround(std::clamp(ParseDouble(text), 0.0, 1.0) * 255));
}

// "none" turns the paint off; a colour turns it on and keeps the opacity set before.
void ParsePaint(const std::string& text, rgba8& colour, bool& enabled)
{
    if (Trim(text) == "none") {
        enabled = false;
        return;
    }
    const int8u alpha = colour.a;
    colour = ParseColour(text);
    colour.a = alpha;
    enabled = true;
}

trans_affine ParseTransform(const std::string& text)
{
    trans_affine result;
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find('(', pos);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find(')', open);
        if (close == std::string::npos)
            throw exception("parse_transform: Missing ')'");
        const std::string name = Trim(text.substr(pos, open - pos));
        NumberReader r(text.substr(open + 1, close - open - 1));
        std::vector<double> a;
        while (r.AtNumber() && a.size() < 6)
            a.push_back(r.Number());
        trans_affine t;
        const auto need = [&](std::size_t n) {
            if (a.size() < n)
                throw exception("parse_transform: Too few arguments to " + name.substr(0, 16));
        };
        if (name == "matrix") {
            need(6);
            t = trans_affine(a[0], a[1], a[2], a[3], a[4], a[5]);
        } else if (name == "translate") {
            need(1);
            t = trans_affine_translation(a[0], a.size() > 1 ? a[1] : 0.0);
        } else if (name == "scale") {
            need(1);
            t = trans_affine_scaling(a[0], a.size() > 1 ? a[1] : a[0]);
        } else if (name == "rotate") {
            need(1);
            const double angle = deg2rad(a[0]);
            if (a.size() >= 3) {
                t = trans_affine_translation(-a[1], -a[2]);
                t *= trans_affine_rotation(angle);
                t *= trans_affine_translation(a[1], a[2]);
            } else {
                t = trans_affine_rotation(angle);
            }
        } else if (name == "skewX") {
            need(1);
            t = trans_affine_skewing(deg2rad(a[0]), 0.0);
        } else if (name == "skewY") {
            need(1);
            t = trans_affine_skewing(0.0, deg2rad(a[0]));
        } else {
            throw exception("parse_transform: Unknown transform '" + name.substr(0, 16) + "'");
        }
        // The later transform in the list applies first.
        t *= result;
        result = t;
        pos = close + 1;
        while (pos < text.size() && (std::isspace(static_cast<unsigned char>(text[pos])) || text[pos] == ','))
            ++pos;
    }
    return result;
}

} // namespace

void parser::reset()
{
    m_title.clear();
    m_titleFlag = false;
    m_pathFlag = false;
}

void parser::start_element(const char* name, const Util::XMLAttributes& attributes)
{
    if (Is(name, "title")) {
        m_titleFlag = true;
    } else if (Is(name, "g")) {
        m_paths.push_attr();
        parse_attributes(attributes);
    } else if (Is(name, "path")) {
        if (m_pathFlag)
            throw exception("start_element: Nested path");
        m_paths.begin_path();
        parse_attributes(attributes);
        for (const auto& [key, value] : attributes)
            if (key == "d")
                parse_path_data(value);
        m_paths.end_path();
        m_pathFlag = true;
    } else if (Is(name, "rect") || Is(name, "line") || Is(name, "polyline") || Is(name, "polygon")) {
        m_paths.begin_path();
        // A line encloses nothing; filled, the outward contour would paint it as a band.
        if (Is(name, "line"))
            m_paths.cur_attr().fill_flag = false;
        parse_attributes(attributes);
        if (Is(name, "line"))
            m_paths.cur_attr().fill_flag = false;
        std::string points;
        double x = 0, y = 0, w = 0, h = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        for (const auto& [key, value] : attributes) {
            if (key == "x") x = ParseDouble(value);
            else if (key == "y") y = ParseDouble(value);
            else if (key == "width") w = ParseDouble(value);
            else if (key == "height") h = ParseDouble(value);
            else if (key == "x1") x1 = ParseDouble(value);
            else if (key == "y1") y1 = ParseDouble(value);
            else if (key == "x2") x2 = ParseDouble(value);
            else if (key == "y2") y2 = ParseDouble(value);
            else if (key == "points") points = value;
        }
        path_storage& s = m_paths.storage();
        if (Is(name, "rect")) {
            if (w < 0 || h < 0)
                throw exception("parse_rect: Invalid width or height");
            if (w > 0 && h > 0) {
                s.move_to(x, y);
                s.line_to(x + w, y);
                s.line_to(x + w, y + h);
                s.line_to(x, y + h);
                s.close_polygon();
            }
        } else if (Is(name, "line")) {
            s.move_to(x1, y1);
            s.line_to(x2, y2);
        } else {
            parse_points(points, Is(name, "polygon"));
        }
        m_paths.end_path();
    }
}

void parser::end_element(const char* name)
{
    if (Is(name, "title"))
        m_titleFlag = false;
    else if (Is(name, "g"))
        m_paths.pop_attr();
    else if (Is(name, "path"))
        m_pathFlag = false;
}

void parser::add_title_text(const char* text)
{
    if (!m_titleFlag)
        return;
    const std::size_t room = 255 - std::min<std::size_t>(m_title.size(), 255);
    m_title.append(text, std::min(room, std::strlen(text)));
}

void parser::parse_attributes(const Util::XMLAttributes& attributes)
{
    for (const auto& [name, value] : attributes) {
        if (name == "style") {
            std::size_t pos = 0;
            while (pos < value.size()) {
                std::size_t end = value.find(';', pos);
                if (end == std::string::npos)
                    end = value.size();
                const std::string item = value.substr(pos, end - pos);
                const std::size_t colon = item.find(':');
                if (colon != std::string::npos)
                    parse_attribute(Trim(item.substr(0, colon)), Trim(item.substr(colon + 1)));
                pos = end + 1;
            }
        } else {
            parse_attribute(name, value);
        }
    }
}

void parser::parse_attribute(const std::string& name, const std::string& value)
{
    path_attributes& a = m_paths.cur_attr();
    if (name == "fill") {
        ParsePaint(value, a.fill_color, a.fill_flag);
    } else if (name == "fill-opacity") {
        a.fill_color.a = ParseOpacity(value);
    } else if (name == "stroke") {
        ParsePaint(value, a.stroke_color, a.stroke_flag);
    } else if (name == "stroke-opacity") {
        a.stroke_color.a = ParseOpacity(value);
    } else if (name == "stroke-width") {
        a.stroke_width = ParseDouble(value);
    } else if (name == "stroke-linecap") {
        const std::string v = Trim(value);
        a.line_cap = v == "round" ? round_cap : v == "square" ? square_cap : butt_cap;
    } else if (name == "stroke-linejoin") {
        const std::string v = Trim(value);
        a.line_join = v == "round" ? round_join : v == "bevel" ? bevel_join : miter_join;
    } else if (name == "stroke-miterlimit") {
        a.miter_limit = ParseDouble(value);
    } else if (name == "fill-rule") {
        a.even_odd_flag = Trim(value) == "evenodd";
    } else if (name == "transform") {
        trans_affine t = ParseTransform(value);
        t *= a.transform;
        for (const double c : {t.sx, t.shy, t.shx, t.sy, t.tx, t.ty})
            if (!(std::fabs(c) <= kMaxNumber))
                throw exception("parse_transform: Transform out of range");
        a.transform = t;
    }
}

void parser::parse_points(const std::string& points, bool close)
{
    NumberReader r(points);
    path_storage& s = m_paths.storage();
    bool first = true;
    while (r.AtNumber()) {
        const double x = r.Number();
        const double y = r.Number();
        if (first)
            s.move_to(x, y);
        else
            s.line_to(x, y);
        first = false;
    }
    if (close && !first)
        s.close_polygon();
}

void parser::parse_path_data(const std::string& data)
{
    NumberReader r(data);
    path_storage& s = m_paths.storage();
    char command = 0;
    while (!r.AtEnd()) {
        if (!r.AtNumber())
            command = r.Command();
        else if (command == 0)
            throw exception("parse_path: Data must start with a command");
        const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
        switch (std::toupper(static_cast<unsigned char>(command))) {
        case 'M': {
            const double x = r.Number(), y = r.Number();
            rel ? s.move_rel(x, y) : s.move_to(x, y);
            command = rel ? 'l' : 'L';  // further pairs are lines
            break;
        }
        case 'L': {
            const double x = r.Number(), y = r.Number();
            rel ? s.line_rel(x, y) : s.line_to(x, y);
            break;
        }
        case 'H': rel ? s.hline_rel(r.Number()) : s.hline_to(r.Number()); break;
        case 'V': rel ? s.vline_rel(r.Number()) : s.vline_to(r.Number()); break;
        case 'Q': {
            const double cx = r.Number(), cy = r.Number(), x = r.Number(), y = r.Number();
            rel ? s.curve3_rel(cx, cy, x, y) : s.curve3(cx, cy, x, y);
            break;
        }
        case 'T': {
            const double x = r.Number(), y = r.Number();
            rel ? s.curve3_rel(x, y) : s.curve3(x, y);
            break;
        }
        case 'C': {
            const double c1x = r.Number(), c1y = r.Number(), c2x = r.Number(), c2y = r.Number();
            const double x = r.Number(), y = r.Number();
            rel ? s.curve4_rel(c1x, c1y, c2x, c2y, x, y) : s.curve4(c1x, c1y, c2x, c2y, x, y);
            break;
        }
        case 'S': {
            const double c2x = r.Number(), c2y = r.Number(), x = r.Number(), y = r.Number();
            rel ? s.curve4_rel(c2x, c2y, x, y) : s.curve4(c2x, c2y, x, y);
            break;
        }
        case 'A': {
            const double rx = r.Number(), ry = r.Number(), angle = r.Number();
            const bool large = r.Flag(), sweep = r.Flag();
            const double x = r.Number(), y = r.Number();
            rel ? s.arc_rel(rx, ry, deg2rad(angle), large, sweep, x, y)
                : s.arc_to(rx, ry, deg2rad(angle), large, sweep, x, y);
            break;
        }
        case 'Z':
            s.close_polygon();
            // Nothing takes numbers after a closepath; left unread, they would be read for ever.
            if (r.AtNumber())
                throw exception("parse_path: Number after closepath");
            break;
        default:
            throw exception(std::string("parse_path: Invalid command ") + command);
        }
    }
}

void svg_xml_handler::startElement(const char* name, const Util::XMLAttributes& attributes)
{
    m_parser.start_element(name, attributes);
}

void svg_xml_handler::endElement(const char* name)
{
    m_parser.end_element(name);
}

void svg_xml_handler::characters(const char* text)
{
    m_parser.add_title_text(text);
}

} // namespace agg::svg

namespace UI {

SVGDocument::SVGDocument() = default;

SVGDocument::SVGDocument(const XqCore::Private::String& path)
{
    Load(path);
}

void SVGDocument::Load(const XqCore::Private::String& path)
{
    m_paths.clear();
    m_parser.reset();
    m_minX = 1, m_maxX = 0, m_minY = 1, m_maxY = 0;
    try {
        Util::ReadXMLFile(std::string(path.View()), m_handler, kMaxFileBytes);
    } catch (const std::exception&) {
        // A malformed picture draws nothing rather than a part of itself.
        m_paths.clear();
        m_parser.reset();
        return;
    }
    m_paths.arrange_orientations();
    double minX = 1, maxX = 0, minY = 1, maxY = 0;
    if (m_paths.bounds(minX, maxX, minY, maxY))
        m_minX = minX, m_maxX = maxX, m_minY = minY, m_maxY = maxY;
}

void SVGDocument::GetBounds(double& minX, double& maxX, double& minY, double& maxY) const
{
    minX = m_minX, maxX = m_maxX, minY = m_minY, maxY = m_maxY;
}

agg::trans_affine SVGDocument::GetViewTransform() const
{
    const double cx = (m_minX + m_maxX) / 2, cy = (m_minY + m_maxY) / 2;
    agg::trans_affine t = agg::trans_affine_translation(-cx, -cy);
    t *= agg::trans_affine_scaling(m_scale);
    t *= agg::trans_affine_rotation(m_rotation * agg::pi / 180.0);
    t *= agg::trans_affine_translation(cx + m_offsetX, cy + m_offsetY + 30.0);
    return t;
}

void SVGDocument::Render(DrawContext* context)
{
    if (!dynamic_cast<BaseMemoryDrawContext*>(context))
        return;
    AGGInlineRenderer renderer("SVG Renderer", context);
    Render(renderer);
}

void SVGDocument::Render(AGGInlineRenderer& renderer)
{
    renderer.DrawSVG(*this);
}

} // namespace UI
