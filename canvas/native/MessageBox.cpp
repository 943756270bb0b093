#include "canvas/native/MessageBox.h"

#include "XqBase/common/Utf8.h"
#include "canvas/native/ThreadWindowsDisabler.h"

#include <array>
#include <string_view>

namespace UI::Native {

namespace {

using XqCore::Private::String;

String Shown(const String& text)
{
    std::string_view rest(text.StdString());
    while (!rest.empty()) {
        const std::size_t n = XqCore::Private::WellFormedUtf8Length(rest);
        if (n == 0)
            return String();
        rest.remove_prefix(n);
    }
    return text;
}

int Run(NativeWindow owner, const String& caption, const String& text, std::uint32_t style)
{
    // The disabler's destructor enables the windows again on every way out, exceptions included.
    const ThreadWindowsDisabler disabler(owner);
    return GetPlatformSupport()->RunMessageBox(owner, Shown(text), Shown(caption), style);
}

} // namespace

std::uint32_t IconStyle(MessageBoxIcon icon)
{
    constexpr std::array<std::uint32_t, 5> flags = {
        0, MessageBoxStyle::IconHand, MessageBoxStyle::IconExclamation, MessageBoxStyle::IconQuestion,
        MessageBoxStyle::IconAsterisk};
    const auto index = static_cast<std::int32_t>(icon);
    return index >= 0 && index < 5 ? flags[static_cast<std::size_t>(index)] : 0u;
}

std::uint32_t ModalityStyle(MessageBoxModality modality)
{
    return modality <= TaskModal ? static_cast<std::uint32_t>(modality) << 12 : 0u;
}

void ShowMessageBox(NativeWindow owner, const String& caption, const String& text,
                    MessageBoxModality modality, MessageBoxIcon icon)
{
    Run(owner, caption, text, MessageBoxStyle::Ok | ModalityStyle(modality) | IconStyle(icon));
}

bool ShowOkCancelMessageBox(NativeWindow owner, const String& caption, const String& text)
{
    return Run(owner, caption, text, MessageBoxStyle::OkCancel | MessageBoxStyle::IconQuestion) ==
           MessageBoxResult::Ok;
}

bool ShowYesNoMessageBox(NativeWindow owner, const String& caption, const String& text, bool noIsDefault,
                         MessageBoxIcon icon)
{
    const std::uint32_t style =
        MessageBoxStyle::YesNo | (noIsDefault ? MessageBoxStyle::DefaultButton2 : 0u) | IconStyle(icon);
    return Run(owner, caption, text, style) == MessageBoxResult::Yes;
}

bool ShowYesNoCancelMessageBox(bool& cancelled, NativeWindow owner, const String& caption, const String& text,
                               int defaultButton, MessageBoxModality modality, MessageBoxIcon icon)
{
    const std::uint32_t button = defaultButton == 0   ? 0u
                                 : defaultButton == 1 ? MessageBoxStyle::DefaultButton2
                                                      : MessageBoxStyle::DefaultButton3;
    const int result = Run(owner, caption, text,
                           MessageBoxStyle::YesNoCancel | button | ModalityStyle(modality) | IconStyle(icon));
    cancelled = result != MessageBoxResult::Yes && result != MessageBoxResult::No;
    return result == MessageBoxResult::Yes;
}

bool ShowRetryCancelMessageBox(const String& caption, const String& text)
{
    return Run(nullptr, caption, text,
               MessageBoxStyle::RetryCancel | MessageBoxStyle::IconExclamation |
                   MessageBoxStyle::SystemModalFlag) == MessageBoxResult::Retry;
}

} // namespace UI::Native
