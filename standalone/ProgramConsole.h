#pragma once

#include "console/ConsoleCommand.h"
#include "glass/core/EQOptionModifier.h"
#include "glass/core/Listeners.h"
#include "glass/core/View.h"

#include <memory>

namespace UI {
class Frame;
}

namespace DSP {
class DSPSetBase;
}

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace Plumbline {

// The program's only way into the developer console: an invisible strip in the main window's
// top-left corner. Releasing the left button on it with Shift, Alt (or the "EQ Option Modifier"
// choice) and Control or Super held opens a one-line entry whose line runs in the console.
// UI thread only.
class SneakyConsoleView : public Glass::View, public Glass::MouseListener {
public:
    SneakyConsoleView(MVTag tag, const Rect& frame);
    ~SneakyConsoleView() override;

    void SetConsole(UI::Frame* frame, std::shared_ptr<ConsoleCommand::Manager> manager);
    void MouseUp(Glass::Event& event) override;

    // Whether a release at `location` (the view's own coordinates) with `modifiers` (KeyModifierBit
    // values) opens the entry.
    static bool IsConsoleGesture(const Point& location, std::uint32_t modifiers, Glass::EQOptionModifier option);

private:
    void ShowConsolePrompt();

    UI::Frame* m_frame = nullptr;
    std::shared_ptr<ConsoleCommand::Manager> m_consoleManager;
    Glass::EQOptionModifier m_option;
};

// How the console reaches the program's main window: its frame, the program's settings, the
// analysis DSP set and the version text; the rest is ignored. UI thread only.
class MainWindowConsoleCommandDelegate : public ConsoleCommand::Delegate {
public:
    MainWindowConsoleCommandDelegate(UI::Frame* frame, DSP::DSPSetBase* dspSet,
                                     XqCore::Private::ConfigFileImpl* settings);

    UI::Frame* GetFrame() override { return m_frame; }
    XqCore::Private::ConfigFileImpl* GetConfigFile() override { return m_settings; }
    void HandleUnrecognisedLine(const String&) override {}
    void ShowPaletteEditor() override;
    void SetPathSetting(const std::optional<FilePath>&) override {}
    // "VLT3 v3.0.0.886.LINUX64", then the operating system's name; each line ends in "\r\n".
    String GetVersionText() override;
    DSP::DSPSetBase* GetDSPSet() override { return m_dspSet; }
    void ParamsChanged() override {}
    void HandlePresetRequest(const ConsoleCommand::ConsoleCommandPresetMessage&, bool) override {}

private:
    UI::Frame* m_frame;
    DSP::DSPSetBase* m_dspSet;
    XqCore::Private::ConfigFileImpl* m_settings;
};

} // namespace Plumbline
