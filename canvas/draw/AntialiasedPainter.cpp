#include "canvas/draw/AntialiasedPainter.h"

namespace UI {
namespace {

std::shared_ptr<AntialiasedPainter>& Installed()
{
    static std::shared_ptr<AntialiasedPainter> painter;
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
