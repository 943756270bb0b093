#include "canvas/designtools/DesignAid.h"

#include "canvas/core/DesignInterface.h"

namespace UI {

DesignAid::DesignAid(Frame* frame) : Window(frame, nullptr, String("DesignAid")) {}

DesignAid::~DesignAid() = default;

void DesignAid::SetLiveDesignFrame(Frame* frame)
{
    if (frame == m_liveFrame)
        return;
    m_liveFrame = frame;
    m_selection.clear();
    m_targetFrameChanged.Emit();
    UpdateStatus();
}

void DesignAid::SetSelection(const Selection& selection)
{
    if (!selection.empty() && selection.front() != nullptr)
        SetLiveDesignFrame(selection.front()->GetFrame());
    m_selection = selection;
    UpdateStatus();
    m_selectionChanged.Emit();
}

void DesignAid::UpdateStatus() {}

} // namespace UI
