#pragma once

#include "XqBase/common/String.h"
#include "canvas/native/PlatformSupport.h"

#include <cstdint>

// Modal message boxes of the platform with a fixed button set. Each call blocks until the user
// closes the box, and meanwhile every other enabled top-level window of the calling thread takes no
// input. UI thread only; no state between calls.
namespace UI::Native {

enum MessageBoxIcon : std::int32_t { NoIcon = 0, Hand = 1, Exclamation = 2, Question = 3, Asterisk = 4 };
enum MessageBoxModality : std::uint8_t { ApplicationModal = 0, SystemModal = 1, TaskModal = 2 };

// The style flags and button results the platform's boxes speak.
namespace MessageBoxStyle {
constexpr std::uint32_t Ok = 0x0, OkCancel = 0x1, YesNoCancel = 0x3, YesNo = 0x4, RetryCancel = 0x5;
constexpr std::uint32_t IconHand = 0x10, IconQuestion = 0x20, IconExclamation = 0x30, IconAsterisk = 0x40;
constexpr std::uint32_t DefaultButton2 = 0x100, DefaultButton3 = 0x200;
constexpr std::uint32_t SystemModalFlag = 0x1000, TaskModalFlag = 0x2000;
} // namespace MessageBoxStyle
namespace MessageBoxResult {
constexpr int Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7;
} // namespace MessageBoxResult

// Icon and modality values outside their members add no flag.
std::uint32_t IconStyle(MessageBoxIcon icon);
std::uint32_t ModalityStyle(MessageBoxModality modality);

// `owner` (null for none) hosts the caller's canvas and stays enabled. Texts that are not
// well-formed UTF-8 are shown empty.
void ShowMessageBox(NativeWindow owner, const XqCore::Private::String& caption,
                    const XqCore::Private::String& text, MessageBoxModality modality, MessageBoxIcon icon);
// A question with OK and Cancel: true for OK.
bool ShowOkCancelMessageBox(NativeWindow owner, const XqCore::Private::String& caption,
                            const XqCore::Private::String& text);
// Always application modal: true for Yes.
bool ShowYesNoMessageBox(NativeWindow owner, const XqCore::Private::String& caption,
                         const XqCore::Private::String& text, bool noIsDefault, MessageBoxIcon icon);
// True for Yes; `cancelled` is set for Cancel, for closing the box and when it could not be shown.
// Default button 0 is Yes, 1 is No, anything else Cancel.
bool ShowYesNoCancelMessageBox(bool& cancelled, NativeWindow owner, const XqCore::Private::String& caption,
                               const XqCore::Private::String& text, int defaultButton,
                               MessageBoxModality modality, MessageBoxIcon icon);
// System modal without an owner: every window of the thread is kept from input. True for Retry.
bool ShowRetryCancelMessageBox(const XqCore::Private::String& caption, const XqCore::Private::String& text);

} // namespace UI::Native
