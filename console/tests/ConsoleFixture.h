/*
 * Lets console tests drive a Manager without a display and see what it did. The Console fixture
 * installs a headless platform and a hand-driven clock, builds a canvas, frame, profiler registry
 * and FakeDelegate, then hands the delegate to the Manager. A test executes a line, then reads the
 * delegate's records and the message boxes the platform kept. Teardown takes the Manager down
 * before the frame and canvas it works over.
 */
#pragma once

#include "XqBase/common/Profiler.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include "console/ConsoleCommand.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ConsoleTest {

using ConsoleCommand::ConsoleCommandPresetMessage;
using ConsoleCommand::Manager;
using XqCore::Private::String;

// The console's owner: records what reached it.
class FakeDelegate : public ConsoleCommand::Delegate {
public:
    explicit FakeDelegate(UI::Frame* frame) : frame(frame) {}
    UI::Frame* GetFrame() override { return frame; }
    XqCore::Private::ConfigFileImpl* GetConfigFile() override { return nullptr; }
    void HandleUnrecognisedLine(const String& line) override { unrecognised.push_back(line.StdString()); }
    void ShowPaletteEditor() override { ++paletteEditors; }
    void SetPathSetting(const std::optional<FilePath>&) override {}
    String GetVersionText() override { return String("Veltrane 3 v3.0.0.886.LINUX64\r\nHost 1\r\n"); }
    DSP::DSPSetBase* GetDSPSet() override { return dspSet; }
    void ParamsChanged() override { ++paramsChanged; }
    void HandlePresetRequest(const ConsoleCommandPresetMessage& message, bool flag) override
    {
        presets.emplace_back(static_cast<int>(message), flag);
    }
    void AddBugReportFields(BugReportFields& fields) override
    {
        fields[String("build")] = String("886");
        fields[String("version")] = String("3.0.0");
    }
    Util::Profiler& GetProfilerRegistry() override
    {
        // The base class's registry serves until a test or fixture sets `profilers`.
        return profilers ? *profilers : Delegate::GetProfilerRegistry();
    }

    UI::Frame* frame;
    std::vector<std::string> unrecognised;
    std::vector<std::pair<int, bool>> presets;
    int paletteEditors = 0;
    DSP::DSPSetBase* dspSet = nullptr;
    int paramsChanged = 0;
    Util::Profiler* profilers = nullptr;
};

// Settings in the test binary's own hive and a headless platform that records the boxes.
inline UI::Native::PlatformSupportFactoryHeadless* InstallHeadlessPlatform()
{
    XqTest::IsolatedRegistryRoots();
    auto headless = std::make_unique<UI::Native::PlatformSupportFactoryHeadless>();
    // Taken before the move empties `headless`. Ownership goes to SetPlatformSupport, so callers
    // must not delete the pointer, nor use it once another platform is installed.
    UI::Native::PlatformSupportFactoryHeadless* platform = headless.get();
    UI::Native::SetPlatformSupport(std::move(headless));
    return platform;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform = InstallHeadlessPlatform();
        // Time stands still until a test advances `ticks`, so deferred work runs at a moment the
        // test picks.
        UI::SetTimerTickSource(&ticks);
        canvas = std::make_shared<UI::Canvas>();
        frame = std::make_unique<UI::Frame>(canvas.get());
        delegate = std::make_unique<FakeDelegate>(frame.get());
        // The profilers' settings live in the test's own hive.
        profilers =
            std::make_unique<Util::Profiler>(XqCore::Private::ConfigFileImpl(String("SOFTWARE/Korvane")));
        // Set before the Manager exists, so no lookup through this delegate falls back to the
        // default registry.
        delegate->profilers = profilers.get();
        console = std::make_unique<Manager>(delegate.get());
    }
    void TearDown() override
    {
        // The Manager goes first because it reaches the frame through the delegate, and the frame
        // was built on the canvas.
        console.reset();
        frame.reset();
        canvas.reset();
        UI::SetTimerTickSource(nullptr);
        // A fresh platform keeps recorded boxes from carrying over to the next test; `platform`
        // must not be used after this.
        UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
    }
    // The boxes shown since the last call, as "caption|text".
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> out;
        for (const auto& box : platform->TakeMessageBoxes())
            out.push_back(box.caption + "|" + box.text);
        return out;
    }
    std::string OnlyBox()
    {
        const auto boxes = Boxes();
        // EXPECT and not ASSERT, since ASSERT needs a function returning void. With no box the
        // check fails and an empty string comes back, so back() is never called on an empty
        // vector.
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? std::string() : boxes.back();
    }

    UI::Native::PlatformSupportFactoryHeadless* platform = nullptr;
    UI::ManualTimerTickSource ticks;
    std::shared_ptr<UI::Canvas> canvas;
    std::unique_ptr<UI::Frame> frame;
    std::unique_ptr<Util::Profiler> profilers;
    std::unique_ptr<FakeDelegate> delegate;
    std::unique_ptr<Manager> console;
};

} // namespace ConsoleTest
