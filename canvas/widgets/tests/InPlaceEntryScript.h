#pragma once

#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"

#include <functional>
#include <memory>
#include <vector>

namespace WidgetTest {

// Headless platform services whose in-place entry is played by a test: the answerer sees the
// entry as asked for (text, width, replaced characters, screen position), may change its text and
// answers the result. The entries asked for are kept. Installed for the object's lifetime.
class InPlaceEntryScript {
public:
    using Answerer = std::function<unsigned(UI::Native::NativeTextEntry&)>;

    InPlaceEntryScript()
    {
        auto platform = std::make_unique<Platform>(*this);
        headless = platform.get();
        m_previous = platform.release();
        UI::Native::SwapPlatformSupport(m_previous);
    }
    ~InPlaceEntryScript()
    {
        UI::Native::SwapPlatformSupport(m_previous);
        delete m_previous;
    }
    InPlaceEntryScript(const InPlaceEntryScript&) = delete;
    InPlaceEntryScript& operator=(const InPlaceEntryScript&) = delete;

    // Types the text and accepts it with Enter.
    void Type(const char* text)
    {
        answerer = [text](UI::Native::NativeTextEntry& entry) {
            entry.text = XqCore::Private::String(text);
            return static_cast<unsigned>(UI::Native::TextEntryCommittedWithEnter);
        };
    }
    void Cancel()
    {
        answerer = [](UI::Native::NativeTextEntry&) { return static_cast<unsigned>(UI::Native::TextEntryCancelled); };
    }
    void HoldKeys(bool control, bool shift)
    {
        UI::Native::PlatformSupportFactoryHeadless::Keys keys;
        keys.control = control;
        keys.shift = shift;
        headless->SetKeys(keys);
    }

    Answerer answerer;
    std::vector<UI::Native::NativeTextEntry> asked;
    UI::Native::PlatformSupportFactoryHeadless* headless = nullptr;

private:
    class Platform : public UI::Native::PlatformSupportFactoryHeadless {
    public:
        explicit Platform(InPlaceEntryScript& script) : m_script(script) {}
        unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
        {
            m_script.asked.push_back(entry);
            if (!m_script.answerer)
                return UI::Native::TextEntryCancelled;
            // What the user typed stands in the entry's text until the session finishes it.
            const unsigned result = m_script.answerer(entry);
            const XqCore::Private::String typed = entry.text;
            UI::Native::NativeTextEntrySession(entry).Finish(result, typed);
            return result;
        }

    private:
        InPlaceEntryScript& m_script;
    };

    UI::Native::PlatformSupportFactoryImpl* m_previous = nullptr;
};

} // namespace WidgetTest
