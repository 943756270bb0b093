#pragma once

#include "PluginCore/AnalysisEnumerations.h"
#include "XqBase/Util/Error.h"

#include <vector>

namespace Referencing {

// The error of loading, analysing and saving a reference: category "Reference File Error", a
// FileLoadError code and that code's message. A code outside FileLoadError has an empty format.
class ReferenceError : public Util::BasicError<ReferenceError> {
public:
    // What a result holds before an error is stored: LoadError without an argument.
    ReferenceError() : ReferenceError(FileLoadError::LoadError, Util::String()) {}
    ReferenceError(int code, Util::String argument);
    ReferenceError(int code, std::vector<Util::String> arguments);
    ReferenceError(FileLoadError code, Util::String argument)
        : ReferenceError(static_cast<int>(code), std::move(argument))
    {
    }
    ReferenceError(FileLoadError code, std::vector<Util::String> arguments)
        : ReferenceError(static_cast<int>(code), std::move(arguments))
    {
    }
    ~ReferenceError() override = default;

    static const char* MessageFormatOf(int code);

    // The file concerned and what its decoder (or the loader) said is wrong with it, beside the
    // code's message; either may be empty.
    ReferenceError& SetFile(Util::String file);
    ReferenceError& SetReason(Util::String reason);
    const Util::String& GetFile() const { return m_file; }
    const Util::String& GetReason() const { return m_reason; }

private:
    Util::String m_file;
    Util::String m_reason;
};

// The stem, learning-source and drum vocabularies of reference analysis. They are the named
// enumerations the rest of the product already declares, not second copies with tables of their
// own.
using StemKind = ::StemClass;
using SourceKind = ::LearnSource;
using DrumKind = ::DrumClass;

} // namespace Referencing
