#pragma once

#include "canvas/core/tests/WindowFixture.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"

#include <memory>

namespace WidgetTest {

// Headless platform services for the object's lifetime, so that tests script the live key state,
// menus and the pointer; the services installed before are put back at the end.
struct HeadlessServices {
    HeadlessServices()
    {
        auto headless = std::make_unique<UI::Native::PlatformSupportFactoryHeadless>();
        platform = headless.get();
        previous = headless.release();
        UI::Native::SwapPlatformSupport(previous);
    }
    ~HeadlessServices()
    {
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
    HeadlessServices(const HeadlessServices&) = delete;
    HeadlessServices& operator=(const HeadlessServices&) = delete;

    UI::Native::PlatformSupportFactoryHeadless* platform = nullptr;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
};

// A scene whose platform services are headless.
struct HeadlessScene : CanvasTest::Scene, HeadlessServices {
    void HoldAlt(bool held)
    {
        UI::Native::PlatformSupportFactoryHeadless::Keys keys;
        keys.alt = held;
        platform->SetKeys(keys);
    }
};

} // namespace WidgetTest
