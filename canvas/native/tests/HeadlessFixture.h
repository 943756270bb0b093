/*
 * Supplies the shared base of the native window tests: a stub host that carries a native handle
 * and answers its queries with constants, and a gtest fixture that swaps in headless platform
 * services around the test body.
 */
#pragma once

#include "canvas/core/Frame.h"
#include "canvas/native/PlatformSupportHeadless.h"

#include <gtest/gtest.h>

namespace NativeTest {

// The least host a frame needs to be found by its native window.
class HandleHost : public UI::HostWindow {
public:
    explicit HandleHost(UI::Native::NativeWindow handle) : m_handle(handle) {}
    void* GetHandle() const override { return m_handle; }
    float GetScaleFactor() const override { return 1.0f; }
    bool IsActive() const override { return true; }
    std::optional<UI::Point> GetPointerPosition() const override { return std::nullopt; }
    std::optional<UI::Point> GetScreenPointerPosition() const override { return std::nullopt; }
    bool IsForegroundAt(UI::Point) const override { return false; }
    void SetSystemCursor(const UI::Cursor*) override {}
    void ReleaseCapture() override {}
    void RequestUpdate() override {}
    void SetAcceptedDropTypes(const std::set<XqCore::Private::String>&) override {}

private:
    UI::Native::NativeWindow m_handle;
};

// Each test runs on fresh headless services with DPI scaling off.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto headless = std::make_unique<UI::Native::PlatformSupportFactoryHeadless>();
        // Taken before the move leaves `headless` empty. The pointer does not own the factory, so
        // it must not be used once TearDown has installed another one.
        platform = headless.get();
        UI::Native::SetPlatformSupport(std::move(headless));
        UI::Native::SetDpiScalingEnabled(false);
    }
    void TearDown() override
    {
        // Installs a second fresh factory instead of clearing the slot, so monitors, keys or DPI
        // that a test configured do not stay installed after it.
        UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
        UI::Native::SetDpiScalingEnabled(false);
    }

    UI::Native::PlatformSupportFactoryHeadless* platform = nullptr;
};

} // namespace NativeTest
