#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class FilePath;

namespace Language {

// Turns English interface texts into the user's language through a table of translations. Starts
// in the locale's language when it is one of the eight known ones, else in English. UI thread
// (each owner keeps its own); nothing locks.
class Translator {
public:
    using String = XqCore::Private::String;

    // 8 stands for any code outside the table.
    static std::int32_t LanguageFromCode(const String& code);

    Translator();

    // An unknown code falls back to English; a known one is kept as given (not lower-cased).
    void SetLanguage(const String& code);
    std::int32_t GetLanguage() const { return m_language; }
    const String& GetLanguageCode() const { return m_code; }

    // Adds the translations of a tab-separated file: rows 1 and 2 are headings, row 3 names the
    // language of each column from the third on, and each later row holds an English text in its
    // second cell and its translations after it. True when the table holds any entry afterwards.
    bool LoadTable(const FilePath& file);

    // The text in the current language; the text itself when no translation is known.
    String Translate(const String& text) const;

private:
    // Keyed by the exact bytes of the English text and of the language code.
    using Translations = std::unordered_map<std::string, std::string>;

    std::int32_t m_language = 0;
    String m_code{"en"};
    std::unordered_map<std::string, Translations> m_table;
};

} // namespace Language
