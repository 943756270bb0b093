#pragma once

#include "dsp/element/DSPCommand.h"

#include <utility>

namespace XqDSPBase {

// Runs one function object on each side on every pass, for the whole life of the element that
// posts it; a cancel request is ignored.
template <class ProcessingFn, class UIFn> class StandingCommand final : public DSP::DSPCommand {
public:
    StandingCommand(ProcessingFn processing, UIFn ui) : m_processing(std::move(processing)), m_ui(std::move(ui))
    {
    }
    bool Execute() override
    {
        m_processing();
        return true;
    }
    bool ExecuteUI() override
    {
        m_ui();
        return true;
    }
    void Cancel() override {}

private:
    ProcessingFn m_processing;
    UIFn m_ui;
};

template <class P, class U> DSP::DSPCommand* MakeStandingCommand(P processing, U ui)
{
    return new StandingCommand<P, U>(std::move(processing), std::move(ui));
}

} // namespace XqDSPBase
