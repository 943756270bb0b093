#pragma once

#include "XqBase/common/String.h"

class FolderPath;

// A file's name as one text, made absolute at construction ("~" expands to $HOME, a relative text is
// put behind the current folder) but otherwise stored as given. Every other form is computed from
// the stored text on request. On Linux only '/' separates components; the file system is always
// addressed with the exact (cleaned) text, while comparison ignores ASCII letter case so that names
// differing only in case count as one. Immutable value; any thread may read it.
class FilePath {
public:
    using String = XqCore::Private::String;

    FilePath() = default;
    FilePath(const String& text);
    FilePath(const char* text) : FilePath(String(text)) {}

    bool IsEmpty() const { return m_text.empty(); }
    const String& GetRawString() const { return m_text; }
    // Cleaned and normalised, without a trailing '/' ("/" for the root).
    String GetString() const;
    // The text handed to the operating system (on Linux the same as GetString).
    String ToNativeString() const;
    FolderPath GetFolder() const;
    String GetFileName() const;
    String GetBaseName() const;
    String GetExtension() const;
    bool IsRelative() const { return IsRelative(m_text); }
    // The "file://" URL of the cleaned path, every byte outside the unreserved set and '/'
    // percent-encoded; empty for an empty path.
    String ToFileURL() const;

    bool operator==(const FilePath& other) const;
    bool operator!=(const FilePath& other) const { return !(*this == other); }
    bool operator<(const FilePath& other) const;
    bool operator<=(const FilePath& other) const;

    // Text operations shared with FolderPath.
    static bool IsRelative(const String& text);
    static String GetCurrentFolderText();
    static String ExpandHome(const String& text);
    static String GetLongName(const String& text);
    static String CleanText(const String& text);
    static String NormalizeText(const String& text);
    static String Normalized(const String& text);
    static String ToForwardSlashes(const String& text);
    static String ToBackslashes(const String& text);
    static String GetFolderString(const String& text);
    static String GetFileName(const String& text);
    static String RemoveExtension(const String& text);
    static String ExtensionOf(const String& text);
    // ASCII letters only.
    static String ToLower(const String& text);
    static bool IsBlank(const String& text);

private:
    String m_text;
};
