#pragma once

#include "XqBase/Util/Error.h"
#include "XqBase/Util/ErrorVariant.h"
#include "XqBase/Util/Expected.h"
#include "XqBase/common/String.h"

#include <cstdint>

// The arguments of the commands that scramble, reset, compare and describe every parameter of the
// DSP modules ("scramble", "default", "comptodefault", "comptoseed", "snapshot"). UI thread.
namespace ConsoleCommand {

enum class ParamCommandMode : int {
    Scramble = 0,
    SetDefaults = 1,
    CompareToDefaults = 2,
    CompareToSeed = 3,
    Snapshot = 4
};

// Which storage kinds take part: session 0 only, config 1 only, all both.
enum class ParamFilter : int { Session = 0, Config = 1, All = 2 };

struct ParamCommandArgs {
    ParamCommandMode mode = ParamCommandMode::Snapshot;
    ParamFilter filter = ParamFilter::Session;
    bool setValues = false;
    bool nonDefault = false;
    std::uint32_t repetitions = 1;
    std::uint32_t seed = 0;
    bool seedGiven = false;
};

// Code 1: a comparison with a seed without one; code 2: a seed with several repetitions.
class ParseCommandParamArgsError : public Util::BasicError<ParseCommandParamArgsError> {
public:
    ParseCommandParamArgsError() = default;
    ParseCommandParamArgsError(int code, const char* message)
        : BasicError(String("ConsoleCommand::ParseCommandParamArgsError"), code, message)
    {
    }
};

using ParamCommandArgsResult =
    XqCore::expected<ParamCommandArgs, Util::ErrorVariant<ParseCommandParamArgsError>>;

// The mode named by the line's start (ASCII case ignored); any other line describes only.
ParamCommandMode ParamCommandModeFromLine(const XqCore::Private::String& line);
// Words after the command, blanks and tabs in any runs: a filter, "nondefault" (scramble and
// comptoseed), "<n>x" (scramble), a decimal seed; other words are ignored.
ParamCommandArgsResult ParseParamCommandArgs(const XqCore::Private::String& line);

const char* ParamFilterWord(ParamFilter filter);

} // namespace ConsoleCommand
