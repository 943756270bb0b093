#pragma once

#include "XqBase/Util/Error.h"
#include "XqBase/Util/ErrorVariant.h"
#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FileError.h"

namespace Preset {

// The structure of a preset file is wrong. Code 0; told apart from ValueError by category.
class ParseError : public Util::BasicError<ParseError> {
public:
    ParseError() = default;
    explicit ParseError(const char* messageFormat) : BasicError(Util::String("Preset::Parse"), 0, messageFormat) {}
};

// A value in a preset file cannot be used.
class ValueError : public Util::BasicError<ValueError> {
public:
    ValueError() = default;
    explicit ValueError(const char* messageFormat) : BasicError(Util::String("Preset::Value"), 0, messageFormat) {}
};

// The error of every fallible preset-file operation.
using PresetError = Util::ErrorVariant<ParseError, ValueError, Util::FileError>;
template <class T = void> using PresetResult = XqCore::expected<T, PresetError>;

} // namespace Preset
