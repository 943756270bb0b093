/*
 * Turns a polygon bag and the loops of one set operation into text that replays the call.
 * MakeReproductionText returns C++ statements: a braced block for each polygon with its holes,
 * then the argument loops, then the call itself. PrintDrawingScript writes to standard output
 * instead and leaves the points to PrintLoopForDrawing, which prints drawing commands or plain
 * coordinate rows. The bag and the argument are only read.
 */
#include "dsp/blocks/PolygonBag.h"

#include <cstdio>

using XqCore::Private::String;

namespace {

String Coordinate(double v)
{
    // 17 significant digits already bring a double back exactly, so 18 lose nothing when the text
    // is compiled.
    return String::NumberDoublePoint(v, 18, 'g');
}

String PointLine(const char* statement, const FloatPoint& p)
{
    return String(statement).Arg(Coordinate(p.x)).Arg(Coordinate(p.y));
}

const char* OperationName(PolygonBag::SetOp op)
{
    switch (op) {
    case PolygonBag::Intersection:
        return "PolygonBag::Intersection";
    case PolygonBag::Union:
        return "PolygonBag::Union";
    case PolygonBag::Subtraction:
        return "PolygonBag::Subtraction";
    case PolygonBag::ExclusiveOr:
        return "PolygonBag::ExclusiveOr";
    }
    return "UNKNOWN_OPERATION";
}

} // namespace

String PolygonBag::MakeReproductionText(const std::vector<PolygonLoop>& argument, SetOp op) const
{
    std::string text = "PolygonBag bag, result;\n"
                       "vector<vector<FloatPoint> > drawnVertices;\n";
    text += String("const PolygonBag::SetOp currentOp=%1;\n").Arg(OperationName(op)).c_str();
    // Null for a loop number outside the bag, such as -1; the polygon is then written without
    // points instead of reading past the vector.
    const auto loopAt = [this](std::int32_t k) -> const PolygonLoop* {
        return (k >= 0 && static_cast<std::size_t>(k) < loops.size()) ? &loops[static_cast<std::size_t>(k)]
                                                                      : nullptr;
    };
    static const PolygonLoop kNoPoints;
    for (const Polygon& p : polygons) {
        text += "{\n// add outer loop\nvector<FloatPoint> outerloop;\n";
        const PolygonLoop* outer = loopAt(p.outerLoop);
        for (const FloatPoint& pt : outer ? *outer : kNoPoints)
            text += PointLine("outerloop.push_back(FloatPoint(%1,%2));\n", pt).c_str();
        // No line break here: the AddPolygon statement that follows completes the declaration.
        // Without holes nothing would read poly.
        if (!p.innerLoops.empty())
            text += "int poly= ";
        // Passing rend() twice makes the reverse range empty, so AddPolygon stores just the outer
        // points.
        text += "bag.AddPolygon(outerloop.begin(), outerloop.end(), outerloop.rend(), outerloop.rend());\n";
        for (std::int32_t inner : p.innerLoops) {
            text += "{\n// add inner loop\nvector<FloatPoint> innerloop;\n";
            const PolygonLoop* l = loopAt(inner);
            for (const FloatPoint& pt : l ? *l : kNoPoints)
                text += PointLine("innerloop.push_back(FloatPoint(%1,%2));\n", pt).c_str();
            text += "bag.AddInnerLoop(poly, innerloop.begin(), innerloop.end(), innerloop.rend(), "
                    "innerloop.rend());\n";
            text += "}\n";
        }
        text += "}\n";
    }
    for (const PolygonLoop& loop : argument) {
        if (loop.empty())
            continue;
        text += "// add drawn vertices\ndrawnVertices.push_back(vector<FloatPoint>());\n";
        for (const FloatPoint& pt : loop)
            text += PointLine("drawnVertices.back().push_back(FloatPoint(%1,%2));\n", pt).c_str();
    }
    text += "bag.SimplifyAndApplyOperation(drawnVertices, currentOp, result);\n";
    return String(std::move(text));
}

void PrintLoopForDrawing(const PolygonLoop& loop, bool pathForm)
{
    // Also keeps n - 1 from wrapping around to a huge count.
    if (loop.empty())
        return;
    const std::size_t n = loop.size();
    // The last point repeats the first in a closed loop and is left out.
    const std::size_t printed = n - 1;
    // For a closed square n is 5: point 0 starts the path, 1 and 2 are added, and 3 (n - 2) ends
    // it.
    for (std::size_t i = 0; i < printed; ++i) {
        const FloatPoint& p = loop[i];
        if (!pathForm)
            std::printf("%018.18lf\t%018.18lf\n", p.x, p.y);
        else if (i == 0)
            std::printf(
                "    [self drawView:drawView startedPathAtPoint:NSMakePoint(%018.18lf, %018.18lf)];\n", p.x,
                p.y);
        else if (i == n - 2)
            std::printf("    [self drawView:drawView endedPathAtPoint:NSMakePoint(%018.18lf, %018.18lf)];\n",
                        p.x, p.y);
        else
            std::printf("    [self drawView:drawView addedPoint:NSMakePoint(%018.18lf, %018.18lf)];\n", p.x,
                        p.y);
    }
    if (!pathForm)
        std::printf("%018.18lf\t%018.18lf\n", loop[0].x, loop[0].y);
}

void SetOperands::PrintDrawingScript(bool pathForm, PolygonBag::SetOp op) const
{
    bool first = true;
    for (const PolygonLoop& loop : bag.loops) {
        // The first loop is drawn in lasso mode and later ones in XOR mode, so that a hole cancels
        // area as under the even-odd rule.
        std::printf(first ? "    [self setLassoMode];\n" : "    [self setXorMode];\n");
        first = false;
        PrintLoopForDrawing(loop, pathForm);
    }
    // Cell tags start at 1: Intersection (0) clicks tag 1, ExclusiveOr (3) tag 4. The click comes
    // before the argument loops are drawn.
    std::printf("    [[modeMatrix cellWithTag:%d] performClick:nil];\n", static_cast<int>(op) + 1);
    for (const PolygonLoop& loop : argument)
        PrintLoopForDrawing(loop, pathForm);
}
