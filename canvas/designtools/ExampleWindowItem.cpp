/*
 * Puts a sample window and a text label into a list row and reports clicks on it. The constructor
 * makes both children and fixes the row's height from the sample's, OnResized keeps the sample at
 * the right edge, and Draw picks the background from the selected flag. A click only emits
 * ClickedSignal; the row does not select itself, so a listener has to call SetSelected.
 */
#include "canvas/designtools/ExampleWindowItem.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/designtools/ToolSupport.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/Text.h"

#include <algorithm>

namespace UI {

namespace {
constexpr int kMaxExampleWidth = 100;
constexpr int kMaxExampleHeight = 25;
constexpr int kMinItemHeight = 20;
} // namespace

ExampleWindowItem::ExampleWindowItem(Frame* frame, Window* parent, String name, String className)
    : Window(frame, parent, std::move(name)), m_className(std::move(className))
{
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (canvas)
        m_exampleWindow =
            canvas->GetWindowFactory().CreateWindow(m_className, frame, this, String("Example Window"));

    int height = kMinItemHeight;
    // The sample is cut before the row height is taken from it. A sample 40 high is cut to 25 and
    // gives a row of 35, which leaves 5 above and below it; one 8 high gives 18, so the minimum of
    // 20 applies.
    if (m_exampleWindow) {
        const Rect r = m_exampleWindow->GetRect();
        if (m_exampleWindow->Height() > kMaxExampleHeight)
            m_exampleWindow->SetGeometry(r.left, r.top, m_exampleWindow->Width(), kMaxExampleHeight);
        if (m_exampleWindow->Width() > kMaxExampleWidth)
            m_exampleWindow->SetGeometry(r.left, r.top, kMaxExampleWidth, m_exampleWindow->Height());
        height = std::max(kMinItemHeight, m_exampleWindow->Height() + 10);
    }
    SetFixedHeight(height);

    auto* label = new Text(frame, this, String("Window Type Text"), m_className);
    label->SetColor(kToolBlack);
    label->SetPosition(5, (Height() - label->Height()) / 2);
}

ExampleWindowItem::~ExampleWindowItem() = default;

void ExampleWindowItem::Draw(DrawContext& dc)
{
    dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Fill, m_selected ? 0xFFBBBBBBu : 0xFFFFFFFFu, 255);
    Window::Draw(dc);
}

void ExampleWindowItem::OnResized()
{
    if (m_exampleWindow)
        m_exampleWindow->SetPosition(Width() - m_exampleWindow->Width() - 5, 5);
}

bool ExampleWindowItem::OnLeftMouseDown(Point, int)
{
    ClickedSignal.Emit(this);
    return true;
}

} // namespace UI
