/*
 * Gives the Glass tests a concrete draw context: the drawing calls have empty bodies, and the two
 * calls that return something answer with a default value.
 */
#pragma once

#include "glass/draw/DrawContext.h"

#include <string>
#include <utility>
#include <vector>

namespace GlassTest {

// A draw context that draws nothing; recording contexts of the Glass tests override the calls
// they record.
class SilentDrawContext : public Glass::DrawContext {
public:
    void Clear() override {}
    void FillRect(const Rect&) override {}
    void FillRoundedRect(const Rect&, const Glass::Float4Dim&) override {}
    void FillGradient(const Glass::LinearGradient&, const Rect&, const Glass::Float4Dim&) override {}
    void FillGradientBetween(const Rect&, Point, Point, std::vector<Glass::Color>,
                             const Glass::Float4Dim&) override
    {
    }
    void FillEllipse(const Rect&) override {}
    void StrokeRect(const Rect&) override {}
    void StrokeRoundedRect(const Rect&, const Glass::Float4Dim&) override {}
    void StrokeEllipse(const Rect&) override {}
    void DrawPoint(Point) override {}
    void DrawLine(Point, Point) override {}
    void DrawLines(const std::vector<std::pair<Point, Point>>&) override {}
    // An override of one overload in a derived class hides the others of that name for calls
    // through that class, unless it adds a using declaration. The same holds for DrawText.
    void DrawImage(const Glass::Image&, const Rect&, const Rect&) override {}
    void DrawImage(const Glass::Image&, const Rect&, Point) override {}
    void DrawImage(const Glass::Image&, Point) override {}
    void DrawText(const Glass::FontSpec&, const std::string&, Point, int) override {}
    void DrawText(const Glass::Typeface&, const std::string&, Point, int) override {}
    // A default Size for each text, so positions computed from it don't depend on the text.
    Size MeasureText(const Glass::Typeface&, const std::string&) override { return {}; }
    // Null, so code that draws on the Skia canvas directly has to check before use.
    Draw2D::Canvas* GetSkiaCanvas() override { return nullptr; }
};

} // namespace GlassTest
