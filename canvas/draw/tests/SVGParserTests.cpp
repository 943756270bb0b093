/*
 * Feeds SVG text to svg_parser and compares the styles, transforms and vertices it leaves in a
 * path_store with expected ones. Parse does the common work: it writes the text to a file, runs
 * the parser and copies out the store together with the error that ended the read, so partial
 * results can be inspected. Tables of small documents cover the reading rules and the error
 * messages. Colour keywords and random geometry are checked against independent Python libraries.
 */
#include "canvas/draw/SVGParser.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One stored path entry: a command code and its point. Close and stop entries are expected with
// the point 0, 0.
struct Vertex {
    unsigned cmd;
    double x, y;
};

// What one document left in a path store, and the text of the error that ended it.
struct Parsed {
    // Empty when nothing was thrown. Malformed XML leaves it empty too and shows up as xmlOk being
    // false.
    std::string error;
    bool xmlOk = false;
    std::string title;
    std::vector<agg::svg::path_style> records;
    std::vector<Vertex> vertices;
    // Attribute sets still pushed when the read ended; 0 when the opened elements were closed
    // again.
    unsigned stackDepth = 0;
};

// Puts text inside an svg root unless wrap is false, which is meant for texts that are whole
// documents. The store is copied after the catch, so a read that ended in an exception still
// reports the records and vertices made before it.
Parsed Parse(const std::string& text, bool wrap = true)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("doc.svg");
    std::ofstream(path, std::ios::binary)
        << (wrap ? "<svg xmlns=\"http://www.w3.org/2000/svg\">" + text + "</svg>" : text);
    // The parser refers to the store and the handler to the parser, so the declarations have to
    // keep this order.
    agg::svg::path_store store;
    agg::svg::svg_parser parser(store);
    agg::svg::svg_xml_handler handler(parser);
    parser.SetHandler(&handler);
    Parsed out;
    try {
        // When ParseFile throws, the assignment is not reached and xmlOk keeps its initial false.
        out.xmlOk = parser.ParseFile(path, 1 << 20);
    } catch (const agg::svg::exception& e) {
        out.error = e.msg();
    }
    out.title = parser.title();
    for (unsigned i = 0; i < store.record_count(); ++i)
        out.records.push_back(store.record(i));
    // Copies the raw storage, stop entries between paths included, so a record's index can be used
    // directly on this list.
    for (unsigned i = 0; i < store.storage().total_vertices(); ++i) {
        Vertex v{};
        v.cmd = store.storage().vertex(i, &v.x, &v.y);
        out.vertices.push_back(v);
    }
    out.stackDepth = store.stack_depth();
    return out;
}

std::string Path(const std::string& d)
{
    return "<path d='" + d + "'/>";
}

constexpr unsigned kMove = agg::path_cmd_move_to, kLine = agg::path_cmd_line_to, kStop = agg::path_cmd_stop;
// The command and its flag are compared as one value, so an end_poly without the close flag does
// not match.
constexpr unsigned kClose = unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close);

void ExpectVertices(const Parsed& p, const std::vector<Vertex>& expected)
{
    // The fatal check leaves this helper, not the calling test, and keeps the loop from reading
    // past a shorter list.
    ASSERT_EQ(p.vertices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.vertices[i].cmd, expected[i].cmd) << i;
        EXPECT_DOUBLE_EQ(p.vertices[i].x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(p.vertices[i].y, expected[i].y) << i;
    }
}

void ExpectColour(const agg::rgba8& c, unsigned r, unsigned g, unsigned b, unsigned a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

TEST(SVGParser, ReadingRules)
{
    // A case is a body placed inside the svg root and a check to run on what was read from it.
    struct Case {
        const char* name;
        std::string body;
        std::function<void(const Parsed&)> check;
    };
    const Case cases[] = {
        {"numbers after a move are further moves", Path("M 10 10 20 20"),
         [](const Parsed& p) {
             // Both pairs are stored as move entries, with no line joining them.
             ExpectVertices(p, {{kMove, 10, 10}, {kMove, 20, 20}});
         }},
        {"relative move at the start is absolute", Path("m 5 5 l 1 1"),
         [](const Parsed& p) {
             // There is no current point yet, so 5, 5 is taken as it stands. The relative line
             // then adds to it: 5 + 1 = 6.
             ExpectVertices(p, {{kMove, 5, 5}, {kLine, 6, 6}});
         }},
        {"relative move after a close is absolute", Path("M 1 1 L 9 1 z m 5 5"),
         [](const Parsed& p) {
             // The move lands on 5, 5 and not on 6, 6, which adding it to the subpath's start at
             // 1, 1 would give.
             ExpectVertices(p, {{kMove, 1, 1}, {kLine, 9, 1}, {kClose, 0, 0}, {kMove, 5, 5}});
         }},
        {"horizontal line after a close takes y 0", Path("M 1 4 L 9 4 Z H 3"),
         [](const Parsed& p) { EXPECT_DOUBLE_EQ(p.vertices.back().y, 0.0); }},
        {"an exponent's sign stays with its number", Path("M 1e-5 2E+1 L -1.5e1-2"),
         [](const Parsed& p) {
             // The minus in 1e-5 and the plus in 2E+1 belong to the exponents, while the minus
             // after 1.5e1 starts a new number: -15, then -2.
             ExpectVertices(p, {{kMove, 1e-5, 20}, {kLine, -15, -2}});
         }},
        {"a second point starts the next number", Path("M1.5.5 L.5-.5"),
         [](const Parsed& p) {
             // "1.5.5" splits into 1.5 and 0.5 at the second point, and ".5-.5" splits at the
             // sign.
             ExpectVertices(p, {{kMove, 1.5, 0.5}, {kLine, 0.5, -0.5}});
         }},
        {"a smooth curve reflects only a curve that ends at the current point",
         Path("M0 0 C 1 1 2 1 3 0 S 5 1 6 0 L 7 0 S 9 1 10 0"),
         [](const Parsed& p) {
             // The first S mirrors the control point 2, 1 about the current point 3, 0, giving 4,
             // -1. Before the second S stands a line, so there is nothing to mirror and the first
             // control point is the current point 7, 0.
             constexpr unsigned c = agg::path_cmd_curve4;
             ExpectVertices(p, {{kMove, 0, 0},
                                {c, 1, 1},
                                {c, 2, 1},
                                {c, 3, 0},
                                {c, 4, -1},
                                {c, 5, 1},
                                {c, 6, 0},
                                {kLine, 7, 0},
                                {c, 7, 0},
                                {c, 9, 1},
                                {c, 10, 0}});
         }},
        {"the next path starts after a stop entry", Path("M 1 1 L 2 2") + Path("M 3 3"),
         [](const Parsed& p) {
             // The stop takes a place of its own at index 2, which is why the second record starts
             // at index 3.
             ExpectVertices(p, {{kMove, 1, 1}, {kLine, 2, 2}, {kStop, 0, 0}, {kMove, 3, 3}});
             ASSERT_EQ(p.records.size(), 2u);
             EXPECT_EQ(p.records[1].index, 3u);
         }},
        {"opacity before a fill is replaced by it",
         "<path style='fill-opacity:0.5;fill:red' d='M0 0'/><path style='fill:red;fill-opacity:0.5' d='M0 "
         "0'/>",
         [](const Parsed& p) {
             // Declarations act in order. Setting the fill brings back alpha 255 and wipes out the
             // earlier opacity; the other way round the opacity stays, and 0.5 * 255 = 127.5 is
             // stored as 128.
             ASSERT_EQ(p.records.size(), 2u);
             ExpectColour(p.records[0].fill_color, 255, 0, 0, 255);
             ExpectColour(p.records[1].fill_color, 255, 0, 0, 128);
         }},
        {"colours: six digits, three digits, keywords, the closing entry",
         "<path fill='#ff0000' d='M0 0'/><path fill='#f00' stroke='  #0a0b0c' d='M0 0'/>"
         "<path fill='cornflowerblue' stroke='grey' d='M0 0'/><path fill='zzzzzzzzzzz' d='M0 0'/>",
         [](const Parsed& p) {
             // Three digits are doubled, so #f00 equals #ff0000, and blanks before the # are
             // skipped. The keyword made of z's is found in the table and gives a colour with
             // alpha 0 instead of an error.
             ASSERT_EQ(p.records.size(), 4u);
             ExpectColour(p.records[0].fill_color, 255, 0, 0, 255);
             ExpectColour(p.records[1].fill_color, 255, 0, 0, 255);
             ExpectColour(p.records[1].stroke_color, 10, 11, 12, 255);
             EXPECT_TRUE(p.records[1].stroke_flag);
             ExpectColour(p.records[2].fill_color, 100, 149, 237, 255);
             ExpectColour(p.records[2].stroke_color, 128, 128, 128, 255);
             ExpectColour(p.records[3].fill_color, 0, 0, 0, 0);
         }},
        {"a group applies every attribute; its children inherit, its siblings do not",
         "<g fill='blue' stroke='red' stroke-width='3' fill-opacity='0.25'><path d='M0 0'/></g><path d='M0 "
         "0'/>",
         [](const Parsed& p) {
             // The opacity applies to the group's fill and not to its stroke: 0.25 * 255 = 63.75
             // becomes 64, while the red keeps 255. The path after the group is back to an opaque
             // black fill without a stroke.
             ASSERT_EQ(p.records.size(), 2u);
             ExpectColour(p.records[0].fill_color, 0, 0, 255, 64);
             ExpectColour(p.records[0].stroke_color, 255, 0, 0, 255);
             EXPECT_TRUE(p.records[0].stroke_flag);
             EXPECT_EQ(p.records[0].stroke_width, 3.0);
             EXPECT_FALSE(p.records[1].stroke_flag);
             ExpectColour(p.records[1].fill_color, 0, 0, 0, 255);
             // The attributes pushed for the group and for the paths have been popped by their end
             // tags.
             EXPECT_EQ(p.stackDepth, 0u);
         }},
        {"style declarations with blanks, a missing value and unknown names",
         "<path style=' fill : none ;stroke:lime;; stroke-linecap:round;stroke-linejoin:bevel;"
         "stroke-miterlimit: 7 ;bogus:1;stroke-opacity' d='M0 0'/>",
         [](const Parsed& p) {
             // Blanks around names and values are dropped, and the empty declaration between the
             // two semicolons and the unknown name are passed over without an error.
             ASSERT_EQ(p.records.size(), 1u);
             const auto& r = p.records[0];
             EXPECT_FALSE(r.fill_flag);
             ExpectColour(r.stroke_color, 0, 255, 0, 0); // an empty opacity reads as 0
             EXPECT_EQ(r.line_cap, agg::round_cap);
             EXPECT_EQ(r.line_join, agg::bevel_join);
             EXPECT_EQ(r.miter_limit, 7.0);
         }},
        {"unknown cap and join values are ignored",
         "<path stroke-linecap='Round' stroke-linejoin='arcs' d='M0 0'/>",
         [](const Parsed& p) {
             // Values are matched with their case, so "Round" does not count as round. Butt caps
             // and miter joins are the defaults that remain.
             EXPECT_EQ(p.records[0].line_cap, agg::butt_cap);
             EXPECT_EQ(p.records[0].line_join, agg::miter_join);
         }},
        {"translate with one number, scale with one number",
         "<path transform='translate(5)' d='M0 0'/><path transform='scale(2)' d='M0 0'/>",
         [](const Parsed& p) {
             // A missing second number means 0 for translate but a copy of the first for scale.
             EXPECT_EQ(p.records[0].transform.tx, 5.0);
             EXPECT_EQ(p.records[0].transform.ty, 0.0);
             EXPECT_EQ(p.records[1].transform.sx, 2.0);
             EXPECT_EQ(p.records[1].transform.sy, 2.0);
         }},
        {"a sign separates transform arguments", "<path transform='translate(10-5)' d='M0 0'/>",
         [](const Parsed& p) {
             EXPECT_EQ(p.records[0].transform.tx, 10.0);
             EXPECT_EQ(p.records[0].transform.ty, -5.0);
         }},
        {"a later function of a list acts first; unknown words are skipped",
         "<path transform='translate(10,0) foo(3) scale(2)' d='M0 0'/>",
         [](const Parsed& p) {
             // The point 1, 1 is scaled to 2, 2 and then moved to 12, 2. The opposite order would
             // give 22, 2.
             double x = 1, y = 1;
             p.records[0].transform.transform(&x, &y);
             EXPECT_EQ(x, 12.0);
             EXPECT_EQ(y, 2.0);
         }},
        {"a zero-width rect has a record and no vertices", "<rect x='1' y='1' width='0' height='5'/>",
         [](const Parsed& p) {
             // The element still gets its style record, so code walking the records must cope with
             // one that has no vertices.
             EXPECT_EQ(p.records.size(), 1u);
             EXPECT_TRUE(p.vertices.empty());
         }},
        {"an empty path followed by another path", "<path/><path d='M1 1'/>",
         [](const Parsed& p) { EXPECT_EQ(p.records.size(), 2u); }},
        {"a title is cut to 255 bytes",
         "<title>" + std::string(100, 'a') + "<!--x-->" + std::string(100, 'b') + "<!--x-->" +
             std::string(100, 'c') + "</title>",
         [](const Parsed& p) {
             // The comments split the title into three runs that are joined up to the limit: 100 +
             // 100 leaves room for 55 of the last.
             EXPECT_EQ(p.title, std::string(100, 'a') + std::string(100, 'b') + std::string(55, 'c'));
         }},
        {"prefixed names are not the subset's elements",
         "<svg:path xmlns:svg='http://www.w3.org/2000/svg' d='M0 0 L1 1'/><defs><rect width='1' "
         "height='1'/></defs>",
         [](const Parsed& p) { EXPECT_EQ(p.records.size(), 1u); }},
        {"a line is never filled", "<line fill='red' x1='1' y1='2' x2='3' y2='4'/>",
         [](const Parsed& p) {
             // The fill flag is off in spite of the fill attribute on the element.
             EXPECT_FALSE(p.records[0].fill_flag);
             ExpectVertices(p, {{kMove, 1, 2}, {kLine, 3, 4}});
         }},
        {"a polygon closes, a polyline does not", "<polygon points='1,2 3,4'/><polyline points='5 6,7 8'/>",
         [](const Parsed& p) {
             // The polygon adds a close entry after its last point, then a stop separates the two
             // shapes. The polyline ends with its last line.
             ExpectVertices(
                 p,
                 {{kMove, 1, 2}, {kLine, 3, 4}, {kClose, 0, 0}, {kStop, 0, 0}, {kMove, 5, 6}, {kLine, 7, 8}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = Parse(c.body);
        // Holds for the whole table, including the cases with unknown names: what the reader skips
        // must not count as an error.
        EXPECT_EQ(p.error, "");
        EXPECT_TRUE(p.xmlOk);
        c.check(p);
    }
}

TEST(SVGParser, ErrorTexts)
{
    // Longer than a message can be, so the expected text is cut to its first 4095 characters.
    const std::string longName(5000, 'q');
    struct Case {
        std::string body;
        std::string error;
    };
    // Colour names are matched exactly, so a capital letter or a trailing blank is enough to fail.
    // A number of 300 nines still fits a double and is refused for its size. Transform limits
    // apply to the accumulated matrix: 1000 times 1001 is 1001000, too large although neither
    // factor is refused alone. Where path data starts with a number, the message ends without a
    // letter because no command has been read.
    const Case cases[] = {
        {"<path d='M0 0'><path d='M1 1'/></path>", "start_element: Nested path"},
        {"<path fill='Red' d='M0 0'/>", "parse_color: Invalid color name 'Red'"},
        {"<path fill='red ' d='M0 0'/>", "parse_color: Invalid color name 'red '"},
        {"<path fill='" + longName + "' d='M0 0'/>",
         ("parse_color: Invalid color name '" + longName).substr(0, 4095)},
        {"<path transform='rotate(10 20)' d='M0 0'/>", "parse_rotate: Invalid number of arguments"},
        {"<path transform='rotate()' d='M0 0'/>", "parse_rotate: Invalid number of arguments"},
        {"<path transform='matrix(1 0 0 1 5)' d='M0 0'/>", "parse_matrix: Invalid number of arguments"},
        {"<path transform='translate(1 2 3)' d='M0 0'/>", "parse_transform_args: Too many arguments"},
        {"<path transform='scale 2' d='M0 0'/>", "parse_transform_args: Invalid syntax"},
        {"<path transform='skewX(1' d='M0 0'/>", "parse_transform_args: Invalid syntax"},
        {"<rect width='-1' height='5'/>", "parse_rect: Invalid width: -1.000000"},
        {"<rect width='2' height='-2.5'/>", "parse_rect: Invalid height: -2.500000"},
        {"<polygon points='1, 2 3'/>", "parse_poly: Odd number of coordinates"},
        {"<polygon points='1'/>", "parse_poly: Too few coordinates"},
        {"<polyline points=''/>", "parse_poly: Too few coordinates"},
        {Path("10 10"), std::string("parse_path: Invalid Command ")},
        {Path("M0 0 F 1"), "parse_path: Invalid Command F"},
        {Path("M0 0 A 5 5 0 0 1 10 10"), "parse_path: Command A: NOT IMPLEMENTED YET"},
        {Path("M0 0 L 1 x"), "path_tokenizer::next : Invalid Character x"},
        {Path("M0 0 L 1"), "parse_path: Unexpected end of path"},
        {Path("M0 L 1 1"), "parse_path: Command M: bad or missing parameters"},
        {Path("M0 0 C 1 2 3 4 5 M"), "parse_path: Command C: bad or missing parameters"},
        {Path("M0 0 L10 0 L10 10 Z 5"), "parse_path: Number after closepath"},
        {Path("M0 0 L10 0 Z-1"), "parse_path: Number after closepath"},
        {Path("M-1e40 0"), "parse_path: Number out of range"},
        {Path("M" + std::string(300, '9') + " 0"), "parse_path: Number out of range"},
        {"<rect width='1e7' height='1'/>", "parse_number: Number out of range"},
        {"<path stroke-width='nan' d='M0 0'/>", "parse_number: Number out of range"},
        {"<g transform='scale(1000)'><path transform='scale(1001)' d='M0 0'/></g>",
         "parse_transform: Transform out of range"},
        {"<path transform='skewX(90)' d='M0 0'/>", "parse_transform: Transform out of range"},
    };
    // The trace shows the first 80 characters, which keeps the 5000-letter name out of failure
    // output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80));
        EXPECT_EQ(Parse(c.body).error, c.error);
    }

    // Uses the store without a parser: a fresh one has no attributes pushed and no path begun, so
    // these calls must throw.
    agg::svg::path_store store;
    // Returns an empty string when nothing was thrown, which then fails the comparison with the
    // expected text.
    const auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const agg::svg::exception& e) {
            return std::string(e.msg());
        }
        return std::string();
    };
    EXPECT_EQ(message([&] { store.pop_attr(); }), "pop_attr : Attribute stack is empty");
    EXPECT_EQ(message([&] { store.cur_attr(); }), "cur_attr : Attribute stack is empty");
    EXPECT_EQ(message([&] { store.end_path(); }), "end_path : The path was not begun");
}

TEST(SVGParser, WhatWasReadBeforeAnErrorStays)
{
    // Two records: the finished one and the one whose data failed, with its vertices so far.
    const Parsed bad = Parse(Path("M0 0 L1 1") + "<g fill='blue'>" + Path("M5 5 L6 6 L 7") + "</g>");
    // The stored entries are move, line and stop for the first path, then move and line for the
    // second, five in total. The last L has one number, so it adds nothing. The depth of 2 is the
    // group's and the path's attributes, which the exception left pushed.
    EXPECT_EQ(bad.error, "parse_path: Unexpected end of path");
    EXPECT_EQ(bad.records.size(), 2u);
    EXPECT_EQ(bad.vertices.size(), 5u);
    EXPECT_EQ(bad.stackDepth, 2u);

    // An XML error ends the read with false; the elements read before it stay. The long comment
    // makes the reader hand over the first path before it reaches the broken tag.
    const Parsed truncated = Parse("<svg xmlns='http://www.w3.org/2000/svg'>" + Path("M0 0 L1 1") + "<!--" +
                                       std::string(20000, 'x') + "-->" + "<path d='M 2 2'<",
                                   false);
    // XML errors are reported through the return value and not thrown, so the error text stays
    // empty.
    EXPECT_EQ(truncated.error, "");
    EXPECT_FALSE(truncated.xmlOk);
    // The broken start tag is not handed to the parser as an element, so it leaves no record.
    EXPECT_EQ(truncated.records.size(), 1u);
}

TEST(SVGParser, ColourKeywordsMatchTheStandardTable)
{
    // Pillow's table of the CSS colour keywords, which are SVG's plus one later addition.
    const std::string script = R"(
from PIL import ImageColor
for name in sorted(ImageColor.colormap):
    if name != 'rebeccapurple':
        print(name, *ImageColor.getrgb(name))
)";
    // Prints one line per keyword: the name and its red, green and blue values.
    const XqTest::PythonResult oracle = XqTest::RunPython(script);
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    std::istringstream lines(oracle.out);
    std::string name;
    unsigned r, g, b, count = 0;
    // Stops at the first line that does not have this form; the count below catches a list that
    // ended early.
    while (lines >> name >> r >> g >> b) {
        SCOPED_TRACE(name);
        ExpectColour(agg::svg::parse_color(name.c_str()), r, g, b, 255);
        ++count;
    }
    // The number of keywords left without rebeccapurple. It also fails when the script printed
    // nothing.
    EXPECT_EQ(count, 147u);
}

} // namespace

namespace {

// Random documents of the subset, their vertices and whole transforms compared with what
// svgelements reads from the same files.
TEST(SVGParser, GeometryMatchesAnIndependentReader)
{
    XqTest::TempFolder folder;
    // The script writes 60 documents into the folder and prints what it reads from them: a doc
    // line with the file name, a rec line with six matrix coefficients, then one line per vertex.
    const XqTest::PythonResult oracle = XqTest::RunPythonFile(
        std::string(XqTest::TestDir()) + "/svg_geometry_oracle.py", {folder.Path(), "60"});
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    std::istringstream lines(oracle.out);
    std::string word;
    std::unique_ptr<Parsed> doc;
    std::string name;
    int record = -1;
    unsigned vertex = 0, documents = 0, vertices = 0;
    // Allows a difference of 1e-9, relative for expected values above 1 in size and absolute
    // below: for 1000 the margin is 1e-6.
    const auto near = [](double a, double b) {
        return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
    };
    // Each record's vertices run up to the next stop entry.
    const auto endRecord = [&] {
        if (doc && record >= 0 && vertex < doc->vertices.size()) {
            EXPECT_EQ(doc->vertices[vertex].cmd, kStop) << name << " record " << record;
        }
    };
    while (lines >> word) {
        // A doc line has to come first, since the other branches use the document it loads. The
        // finished record is checked before that document is replaced.
        if (word == "doc") {
            endRecord();
            lines >> name;
            std::ifstream in(folder.Join(name));
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The text is a whole document with its own root, so it is parsed without the wrapper.
            doc = std::make_unique<Parsed>(Parse(text, false));
            ASSERT_EQ(doc->error, "") << name << ": " << text;
            record = -1;
            ++documents;
        } else if (word == "rec") {
            endRecord();
            double m[6];
            for (double& v : m)
                lines >> v;
            ++record;
            // A fatal check, because the record is used as an index on the next line. It fails
            // when the script found more shapes than the parser.
            ASSERT_LT(record, static_cast<int>(doc->records.size())) << name;
            const agg::svg::path_style& r = doc->records[record];
            // Vertex lines that follow are compared from this record's first entry onwards.
            vertex = r.index;
            // Puts the coefficients in the order of SVG's matrix(a b c d e f), which has the shear
            // y term second and shear x third.
            const double ours[6] = {r.transform.sx, r.transform.shy, r.transform.shx,
                                    r.transform.sy, r.transform.tx,  r.transform.ty};
            for (int i = 0; i < 6; ++i)
                EXPECT_TRUE(near(ours[i], m[i])) << name << " record " << record << " coefficient " << i
                                                 << ": " << ours[i] << " vs " << m[i];
        } else {
            // The leading word of the line is already consumed, so what remains is the command and
            // its point.
            unsigned cmd;
            double x, y;
            lines >> cmd >> x >> y;
            ASSERT_LT(vertex, doc->vertices.size()) << name << " record " << record;
            const Vertex& v = doc->vertices[vertex++];
            ++vertices;
            EXPECT_EQ(v.cmd, cmd) << name << " record " << record << " vertex " << vertex - 1;
            // A close entry carries no point of its own, so its coordinates are not compared.
            if (cmd != kClose) {
                EXPECT_TRUE(near(v.x, x) && near(v.y, y))
                    << name << " record " << record << " vertex " << vertex - 1 << ": " << v.x << "," << v.y
                    << " vs " << x << "," << y;
            }
        }
    }
    // The loop checks a record when the next one begins, so the last record needs this call.
    endRecord();
    // These guard against a script that stops early or prints almost nothing, which would
    // otherwise pass without comparing much.
    EXPECT_EQ(documents, 60u);
    EXPECT_GT(vertices, 1000u);
}

} // namespace
