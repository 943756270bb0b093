#pragma once

#include "canvas/core/tests/WindowFixture.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"

#include <memory>

namespace WidgetTest {

// A scene whose platform services are headless, so that tests script the live key state and the
// pointer; the services installed before are put back at the end.
struct HeadlessScene : CanvasTest::Scene {
    HeadlessScene()
    {
        auto headless = std::make_unique<UI::Native::PlatformSupportFactoryHeadless>();
        platform = headless.get();
        previous = headless.release();
        UI::Native::SwapPlatformSupport(previous);
    }
    ~HeadlessScene()
    {
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
    void HoldAlt(bool held)
    {
        UI::Native::PlatformSupportFactoryHeadless::Keys keys;
        keys.alt = held;
        platform->SetKeys(keys);
    }

    UI::Native::PlatformSupportFactoryHeadless* platform = nullptr;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
};

} // namespace WidgetTest
