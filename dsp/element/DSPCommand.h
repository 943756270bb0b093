#pragma once

#include <atomic>
#include <utility>

namespace DSP {

// One unit of UI-to-processing work. Execute runs on the processing side (the processing thread,
// or the UI thread under the processing lock while the host is stopped); ExecuteUI on the UI
// thread after the command came back. Either answers whether the command stays in circulation.
// Created, finished and deleted on the UI thread only.
class DSPCommand {
public:
    DSPCommand() = default;
    DSPCommand(const DSPCommand&) = delete;
    DSPCommand& operator=(const DSPCommand&) = delete;

    virtual bool Execute() = 0;
    virtual bool ExecuteUI() { return false; }
    // Either thread; no lock.
    virtual bool IsActive() const { return m_active.load(); }
    // UI thread: finishes the command at its next return.
    virtual void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    virtual ~DSPCommand() = default;

    void SetActive(bool active) { m_active.exchange(active); }
    bool IsCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_cancelled{false};
};

// Where commands are posted; the mailbox takes ownership. UI thread (one poster at a time).
class DSPCommandMailbox {
public:
    virtual ~DSPCommandMailbox() = default;
    virtual void PostCommand(DSPCommand* command) = 0;
};

} // namespace DSP

namespace XqDSPBase {

// Runs one function object on each side; each keeps the command going while it answers false.
template <class ProcessingFn, class UIFn> class FunctionCommand final : public DSP::DSPCommand {
public:
    FunctionCommand(ProcessingFn processing, UIFn ui)
        : m_processing(std::move(processing)), m_ui(std::move(ui))
    {
    }
    bool Execute() override { return !m_processing(); }
    bool ExecuteUI() override { return !m_ui(); }

private:
    ProcessingFn m_processing;
    UIFn m_ui;
};

template <class P, class U> DSP::DSPCommand* MakeFunctionCommand(P processing, U ui)
{
    return new FunctionCommand<P, U>(std::move(processing), std::move(ui));
}

} // namespace XqDSPBase
