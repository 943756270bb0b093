/*
 * Keeps one shared painter in a function-local static, built on first use as the AGG one; the
 * getter lends a raw pointer that a later set can invalidate.
 */
#include "canvas/draw/AntialiasedPainter.h"

#include "canvas/draw/AGGAntialiasedPainter.h"

namespace UI {
namespace {

std::shared_ptr<AntialiasedPainter>& Installed()
{
    static std::shared_ptr<AntialiasedPainter> painter = std::make_shared<AGGAntialiasedPainter>();
    return painter;
}

} // namespace

void SetAntialiasedPainter(std::shared_ptr<AntialiasedPainter> painter)
{
    Installed() = std::move(painter);
}

AntialiasedPainter* GetAntialiasedPainter()
{
    return Installed().get();
}

} // namespace UI
