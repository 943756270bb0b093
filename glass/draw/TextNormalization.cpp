/*
 * Composes text by way of ICU's UTF-16 string type, and hands the input back as it came when ICU
 * reports a failure.
 */
#include "glass/draw/TextNormalization.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace Glass::Private {

std::string NormalizeNFC(const std::string& text)
{
    if (text.empty())
        return text;
    // An ICU call that receives a failed status does nothing, so it is checked after each step.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !nfc)
        return text;
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
    const icu::UnicodeString normalized = nfc->normalize(source, status);
    if (U_FAILURE(status))
        return text;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

} // namespace Glass::Private
