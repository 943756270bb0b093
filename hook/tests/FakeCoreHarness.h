#pragma once

#include "PluginCore/Protocol/CoreRecords.h"
#include "PluginCore/Protocol/PluginInfo.h"
#include "platform/messages/ErrorMessageBox.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The stand-in core library of these tests, opened once; each test says how it answers.
namespace HookTest {

using CoreHandler =
    std::function<std::int32_t(std::uint32_t selector, std::uint32_t thread, PluginCoreInstance*, void* data)>;

inline constexpr std::uint32_t kTestPluginId = 0x007116C1;
inline constexpr std::uint32_t kTestStateVersion = 3;

// The description the stand-in gives.
inline void FillTestDescription(PluginInfo& info)
{
    std::strcpy(info.makerName, "Korvane");
    std::strcpy(info.versionedProductName, "Veltrane 3");
    std::strcpy(info.versionedProductName2, "Veltrane 3");
    std::strcpy(info.versionText, "3.0.0");
    info.pluginId = kTestPluginId;
    info.stateFormatVersion = kTestStateVersion;
    info.hasSeparateController = 1;
    info.productCode = FourCharCode("VLT3");
    info.subCategoryBits = 16;
    info.defaultChannelConfig = 1;
}

class FakeCore {
public:
    static FakeCore& Instance()
    {
        static FakeCore core;
        return core;
    }

    // Restores the default answers and forgets the calls seen.
    void Reset()
    {
        std::lock_guard lock(m_mutex);
        m_handler = nullptr;
        m_selectors.clear();
        // Recording a call must not allocate, so that processing paths can be counted.
        m_selectors.reserve(4096);
    }
    void SetHandler(CoreHandler handler)
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }
    std::vector<std::uint32_t> Selectors()
    {
        std::lock_guard lock(m_mutex);
        return m_selectors;
    }
    std::size_t Count(CoreCallbackSelector selector)
    {
        std::size_t n = 0;
        for (std::uint32_t s : Selectors())
            n += s == static_cast<std::uint32_t>(selector);
        return n;
    }

    // Answers every call the hook's construction needs; other selectors succeed untouched.
    static std::int32_t DefaultAnswer(std::uint32_t selector, void* data)
    {
        switch (static_cast<CoreCallbackSelector>(selector)) {
        case CoreCallbackSelector::GetPluginInfo:
            FillTestDescription(*static_cast<PluginInfoRequest*>(data)->info);
            return 0;
        case CoreCallbackSelector::CreateInstance:
            *static_cast<CreateInstanceParams*>(data)->instanceOut = reinterpret_cast<PluginCoreInstance*>(&Instance());
            return 0;
        default:
            return 0;
        }
    }

private:
    FakeCore()
    {
        m_library = dlopen(XqTest::ConfiguredPath("XQ_HOOK_FAKECORE"), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_library, nullptr) << dlerror();
        using SetHandlerFn = void (*)(void*, void*);
        auto set = reinterpret_cast<SetHandlerFn>(dlsym(m_library, "FakeCoreSetHandler"));
        EXPECT_NE(set, nullptr);
        if (set)
            set(reinterpret_cast<void*>(&Dispatch), this);
    }

    static std::int32_t Dispatch(void* context, std::uint32_t, std::uint32_t selector, std::uint32_t thread,
                                 PluginCoreInstance* instance, void* data)
    {
        auto* self = static_cast<FakeCore*>(context);
        CoreHandler handler;
        {
            std::lock_guard lock(self->m_mutex);
            self->m_selectors.push_back(selector);
            handler = self->m_handler;
        }
        return handler ? handler(selector, thread, instance, data) : DefaultAnswer(selector, data);
    }

    void* m_library = nullptr;
    std::mutex m_mutex;
    CoreHandler m_handler;
    std::vector<std::uint32_t> m_selectors;
};

// Collects the "Fatal Error" boxes shown while it lives.
class BoxCapture {
public:
    BoxCapture()
    {
        m_previous = Platform::MessageBox::SetPresenter([this](std::string_view caption, std::string_view text) {
            std::lock_guard lock(m_mutex);
            EXPECT_EQ(caption, "Fatal Error");
            m_texts.emplace_back(text);
        });
    }
    ~BoxCapture() { Platform::MessageBox::SetPresenter(std::move(m_previous)); }
    BoxCapture(const BoxCapture&) = delete;
    BoxCapture& operator=(const BoxCapture&) = delete;

    std::vector<std::string> Texts()
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
    Platform::MessageBox::Presenter m_previous;
};

} // namespace HookTest
