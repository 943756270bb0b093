/*
 * Tests the two text outputs of the polygon container. One returns C++ source that rebuilds a bag
 * and repeats an operation on it, so the tests compare it as exact text, including number
 * formatting. The other prints drawing commands or tab-separated coordinates to standard output,
 * which a helper captures while the printing call runs. Exact strings matter because both outputs
 * are meant to be fed to something else.
 */
#include "dsp/blocks/PolygonBag.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The first flush keeps output still waiting in the buffer from being captured along with the text
// of f; the second pushes out what f printed before the capture is read. Captures can't be nested,
// so f must not start one.
template <class F> std::string CaptureStdout(F f)
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(PolygonDump, EmptyBagText)
{
    const std::string text = PolygonBag().MakeReproductionText({}, PolygonBag::Union).c_str();
    EXPECT_EQ(text, "PolygonBag bag, result;\n"
                    "vector<vector<FloatPoint> > drawnVertices;\n"
                    "const PolygonBag::SetOp currentOp=PolygonBag::Union;\n"
                    "bag.SimplifyAndApplyOperation(drawnVertices, currentOp, result);\n");
    // A value outside the enumeration yields a placeholder name, and the text is still produced.
    const std::string unknown =
        PolygonBag().MakeReproductionText({}, static_cast<PolygonBag::SetOp>(7)).c_str();
    EXPECT_NE(unknown.find("currentOp=UNKNOWN_OPERATION;\n"), std::string::npos);
}

TEST(PolygonDump, PolygonsHolesAndArgument)
{
    PolygonBag bag;
    // The value 0.1 is written with 18 significant digits, enough to read back the same double,
    // while 2.0 is written simply as 2.
    bag.AddPolygonLoop({{0.1, 2.0}});
    // Only a polygon with holes needs its index later, so only its block declares "int poly".
    const std::uint32_t holed = bag.AddPolygonLoop({{0, 0}});
    bag.AddInnerLoopPoints(holed, {{1, 1}});
    bag.AddInnerLoopPoints(holed, {{2, 2}});
    // The first drawn loop is empty and leaves no trace in the text; the second produces the one
    // push_back of a vector.
    const std::string text = bag.MakeReproductionText({{}, {{3, 4}}}, PolygonBag::Subtraction).c_str();
    // Each polygon and each hole sits in its own braces, which lets the generated code reuse the
    // names outerloop, innerloop and poly.
    const std::string expected =
        "PolygonBag bag, result;\n"
        "vector<vector<FloatPoint> > drawnVertices;\n"
        "const PolygonBag::SetOp currentOp=PolygonBag::Subtraction;\n"
        "{\n// add outer loop\nvector<FloatPoint> outerloop;\n"
        "outerloop.push_back(FloatPoint(0.100000000000000006,2));\n"
        "bag.AddPolygon(outerloop.begin(), outerloop.end(), outerloop.rend(), outerloop.rend());\n"
        "}\n"
        "{\n// add outer loop\nvector<FloatPoint> outerloop;\n"
        "outerloop.push_back(FloatPoint(0,0));\n"
        "int poly= bag.AddPolygon(outerloop.begin(), outerloop.end(), outerloop.rend(), outerloop.rend());\n"
        "{\n// add inner loop\nvector<FloatPoint> innerloop;\ninnerloop.push_back(FloatPoint(1,1));\n"
        "bag.AddInnerLoop(poly, innerloop.begin(), innerloop.end(), innerloop.rend(), innerloop.rend());\n}\n"
        "{\n// add inner loop\nvector<FloatPoint> innerloop;\ninnerloop.push_back(FloatPoint(2,2));\n"
        "bag.AddInnerLoop(poly, innerloop.begin(), innerloop.end(), innerloop.rend(), innerloop.rend());\n}\n"
        "}\n"
        "// add drawn vertices\ndrawnVertices.push_back(vector<FloatPoint>());\n"
        "drawnVertices.back().push_back(FloatPoint(3,4));\n"
        "bag.SimplifyAndApplyOperation(drawnVertices, currentOp, result);\n";
    EXPECT_EQ(text, expected);
}

TEST(PolygonDump, ReproductionTextUsesPointWhateverTheUsersSeparator)
{
    // The text is pasted into code, so a user's comma never appears in it.
    using XqCore::Private::String;
    // The separator is shared by the whole process, so it is saved here and put back before the
    // checks, leaving later tests unaffected.
    const char saved = String::DecimalSeparator();
    String::SetDecimalSeparator(',');
    PolygonBag bag;
    bag.AddPolygonLoop({{0.5, 1.25}});
    const std::string text = bag.MakeReproductionText({}, PolygonBag::Union).c_str();
    // Proves that the comma was in force while the text was made; without this, finding a point in
    // the text would show nothing.
    const std::string shown = String::NumberDouble(0.5, 3, 'g').c_str();
    String::SetDecimalSeparator(saved);
    EXPECT_EQ(shown, "0,5");
    EXPECT_NE(text.find("FloatPoint(0.5,1.25)"), std::string::npos) << text;
}

TEST(PolygonDump, DrawingScript)
{
    const PolygonLoop two{{0, 0}, {1, 0}};
    const PolygonLoop three{{0, 0}, {1, 0}, {0, 0}};
    // The loop's last point is taken as a repeat of the first and is not drawn, so two points give
    // just a start.
    const std::string path2 = CaptureStdout([&] { PrintLoopForDrawing(two, true); });
    EXPECT_EQ(path2, "    [self drawView:drawView startedPathAtPoint:NSMakePoint(0.000000000000000000, "
                     "0.000000000000000000)];\n");
    // Of three points the second is the last one drawn, hence a start and an end with no added
    // point between them.
    const std::string path3 = CaptureStdout([&] { PrintLoopForDrawing(three, true); });
    EXPECT_NE(path3.find("startedPathAtPoint"), std::string::npos);
    EXPECT_NE(path3.find("endedPathAtPoint:NSMakePoint(1.000000000000000000, 0.000000000000000000)"),
              std::string::npos);
    EXPECT_EQ(path3.find("addedPoint"), std::string::npos);
    const PolygonLoop plain{{0, 0}, {1, 2}, {5, 5}};
    // In the plain form the first point is printed again in place of the last, so (5,5) never
    // appears and the output is closed.
    EXPECT_EQ(CaptureStdout([&] { PrintLoopForDrawing(plain, false); }),
              "0.000000000000000000\t0.000000000000000000\n1.000000000000000000\t2.000000000000000000\n"
              "0.000000000000000000\t0.000000000000000000\n");
    EXPECT_EQ(CaptureStdout([&] { PrintLoopForDrawing({}, false); }), "");

    PolygonBag bag;
    bag.AddPolygonLoop({{0, 0}, {1, 0}, {0, 0}});
    bag.AddInnerLoopPoints(0, {{0, 0}, {1, 0}, {0, 0}});
    std::vector<PolygonLoop> argument{{{2, 2}, {3, 3}}};
    // The operands hold the drawn loops and the bag side by side; the script has to contain points
    // from both.
    const SetOperands ops{argument, bag};
    const std::string script = CaptureStdout([&] { ops.PrintDrawingScript(false, PolygonBag::Subtraction); });
    // The lasso command must open the script, hence position 0; the other checks only require
    // their text to occur somewhere.
    EXPECT_EQ(script.find("    [self setLassoMode];\n"), 0u);
    EXPECT_NE(script.find("    [self setXorMode];\n"), std::string::npos);
    // The cell tag depends on the operation passed in, and Subtraction selects 3.
    EXPECT_NE(script.find("    [[modeMatrix cellWithTag:3] performClick:nil];\n"), std::string::npos);
    // A first argument of false gives tab-separated coordinates, as in the plain form above, and
    // this line shows that the drawn loop was printed.
    EXPECT_NE(script.find("2.000000000000000000\t2.000000000000000000\n"), std::string::npos);
}

} // namespace
