/*
 * Runs the five parameter commands as one pass over the elements of the delegate's DSP set. The
 * line is first parsed into a mode, a filter, a seed and a repetition count, and a contradictory
 * line ends in an error box before any parameter is touched. Each repetition then sends a visitor
 * through every element, which appends to a tab-separated table and updates the counts and first
 * mismatches. The table goes to the clipboard, and a summary of the last repetition is queued for
 * display after the command has returned.
 */
#include "console/ParamCommand.h"

#include "canvas/core/Frame.h"
#include "controller/Clipboard.h"
#include "dsp/chain/DSPSet.h"

#include "console/ConsoleCommand.h"
#include "console/ParamRandomizationVisitor.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace ConsoleCommand {

namespace {

using XqCore::Private::String;

// The two error builders carry different codes, 1 here and 2 for a superfluous seed, so the cases
// can be told apart without comparing texts.
ParseCommandParamArgsError SeedNeeded()
{
    return ParseCommandParamArgsError(1, "When comparing to a seed, a random seed must be given. We have a "
                                         "seed need that you need to feed, agreed?");
}

ParseCommandParamArgsError SeedGreed()
{
    return ParseCommandParamArgsError(2,
                                      "When scrambling params with more than one repetition, don't provide a "
                                      "seed. Your seed greed cannot proceed!");
}

const char* Caption(ParamCommandMode mode)
{
    // The snapshot case leaves the switch for the final return, which also covers a value outside
    // the enumeration. With no default label, compilers can warn when a new mode is not handled.
    switch (mode) {
    case ParamCommandMode::Scramble:
        return "Param Scramble";
    case ParamCommandMode::SetDefaults:
        return "Param Set Defaults";
    case ParamCommandMode::CompareToDefaults:
        return "Param Comp To Defaults";
    case ParamCommandMode::CompareToSeed:
        return "Param Comp To Seed";
    case ParamCommandMode::Snapshot:
        break;
    }
    return "Param Snapshot";
}

// Empty when nothing differed, so the sentence vanishes from the summary. The trailing blanks
// separate it from the text that follows.
String FirstMismatch(const String& mismatch)
{
    return mismatch.IsEmpty() ? String() : String("First mismatch: %1.  ").Arg(mismatch);
}

String Summary(const ParamCommandArgs& args, const ParamRandomizationVisitor::Counts& counts,
               const String& defaultMismatch, const String& seedMismatch)
{
    switch (args.mode) {
    case ParamCommandMode::Scramble:
        // With non-default values and three repetitions this reads "Scrambled params to
        // non-default values 3 times successfully". The count is left out for a single repetition.
        return String("Scrambled params %1%2successfully. Paste into Excel for details.")
            .Arg(args.nonDefault ? String("to non-default values ") : String())
            .Arg(args.repetitions != 1 ? String("%1 times ").Arg(args.repetitions) : String());
    case ParamCommandMode::SetDefaults:
        return String("Set params to default values successfully. Paste into Excel for details.");
    case ParamCommandMode::CompareToDefaults:
        return String(
                   "%1 of %2 params match their default values (%3 have a range that only allow the default "
                   "value). %4Paste into Excel for details.")
            .Arg(counts.equalToDefault)
            .Arg(counts.visited)
            .Arg(counts.singleValueRange)
            .Arg(FirstMismatch(defaultMismatch));
    case ParamCommandMode::CompareToSeed:
        return String("%1 of %2 params match random values for the given seed (%3 have a range that only "
                      "allows a "
                      "single value, so they'll always match). %4Paste into Excel for details.")
            .Arg(counts.equalToSeed)
            .Arg(counts.visited)
            .Arg(counts.singleValueRange)
            .Arg(FirstMismatch(seedMismatch));
    case ParamCommandMode::Snapshot:
        break;
    }
    return String("Paste into Excel to see a snapshot of params.");
}

} // namespace

// These are the words the user types for the filter; the table's first line repeats them.
const char* ParamFilterWord(ParamFilter filter)
{
    switch (filter) {
    case ParamFilter::Config:
        return "config";
    case ParamFilter::All:
        return "all";
    case ParamFilter::Session:
        break;
    }
    return "session";
}

ParamCommandMode ParamCommandModeFromLine(const String& line)
{
    const std::pair<const char*, ParamCommandMode> prefixes[] = {
        {"scramble", ParamCommandMode::Scramble},
        {"default", ParamCommandMode::SetDefaults},
        {"comptodefault", ParamCommandMode::CompareToDefaults},
        {"comptoseed", ParamCommandMode::CompareToSeed},
    };
    // The match is made at the start of the line, so "comptodefault" is not taken for "default".
    // Whatever matches no prefix becomes a snapshot, a mode that does not set values.
    for (const auto& [prefix, mode] : prefixes)
        if (line.StartsWith(String(prefix), false))
            return mode;
    return ParamCommandMode::Snapshot;
}

ParamCommandArgsResult ParseParamCommandArgs(const String& line)
{
    ParamCommandArgs args;
    args.mode = ParamCommandModeFromLine(line);
    const bool scramble = args.mode == ParamCommandMode::Scramble;
    args.setValues = scramble || args.mode == ParamCommandMode::SetDefaults;
    const std::vector<String> words = line.Simplified().Split(' ');
    // Starts at 1 to skip the command word. The words may come in any order, a later one overrides
    // an earlier one of the same kind, and unknown words are ignored.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const String word = words[i].ToLower();
        if (word == String("session")) {
            args.filter = ParamFilter::Session;
        } else if (word == String("config")) {
            args.filter = ParamFilter::Config;
        } else if (word == String("all")) {
            args.filter = ParamFilter::All;
        } else if (word == String("nondefault") &&
                   (scramble || args.mode == ParamCommandMode::CompareToSeed)) {
            args.nonDefault = true;
        } else if (scramble && word.EndsWith(String("x"))) {
            // "3x" is cut to "3" and gives three repetitions. If the part before the x is not a
            // number, the count keeps its earlier value.
            if (const auto count = word.Left(word.Length() - 1).ToUInt(10); count.valid)
                args.repetitions = count.value;
        } else if (const auto seed = word.ToUInt(10); seed.valid) {
            args.seed = seed.value;
            args.seedGiven = true;
        }
    }
    // The two checks wait until all words are read, because the seed may stand before or after the
    // others.
    if (args.mode == ParamCommandMode::CompareToSeed && !args.seedGiven)
        return Util::ErrorVariant<ParseCommandParamArgsError>(SeedNeeded());
    // The same seed for every repetition would only repeat the same values. A seed together with
    // "1x" is accepted.
    if (args.repetitions > 1 && args.seedGiven)
        return Util::ErrorVariant<ParseCommandParamArgsError>(SeedGreed());
    return args;
}

void Manager::ParamCommand(const String& line)
{
    const ParamCommandArgsResult parsed = ParseParamCommandArgs(line);
    if (!parsed) {
        ShowMessage(String("Error"), parsed.error().GetFormattedMessage());
        return;
    }
    const ParamCommandArgs& args = parsed.value();
    UI::Frame* frame = m_delegate->GetFrame();
    void* owner = frame ? frame->GetHostWindowHandle() : nullptr;
    // The values are matched to the members of Options by position, so their order must follow
    // that declaration. For the filter "all" both filter flags are false.
    const ParamRandomizationVisitor::Options options{
        args.nonDefault, args.setValues, args.filter == ParamFilter::Config,
        args.filter == ParamFilter::Session, args.mode == ParamCommandMode::Scramble};
    ParamRandomizationVisitor::Counts counts;
    String defaultMismatch, seedMismatch;

    for (std::uint32_t i = 0; i < args.repetitions; ++i) {
        // Without a given seed the clock's whole seconds are used. The number also goes into the
        // table's first line, from where it can be passed to "comptoseed".
        const std::uint32_t seed =
            args.seedGiven ? args.seed : static_cast<std::uint32_t>(std::time(nullptr));
        // One generator is shared by the visitors of all elements in this repetition; the next
        // repetition gets a new one.
        const auto generator = std::make_shared<ParamRandomizationVisitor::RandGeneratorDelegate>(seed);
        // The clipboard holds these settings while the pass runs, until the finished table
        // replaces them.
        Util::SetClipboardText(owner,
                               String("Running repetition %1 of %2 with random seed %3 (mode = %4, set = %5, "
                                      "set non-default = %6, filter = %7)")
                                   .Arg(i + 1)
                                   .Arg(args.repetitions)
                                   .Arg(seed)
                                   .Arg(static_cast<int>(args.mode))
                                   .Arg(args.setValues ? "1" : "0")
                                   .Arg(args.nonDefault ? "1" : "0")
                                   .Arg(static_cast<int>(args.filter)));
        String table = String("Param snapshot\tFilter = %1\tRandom seed = %2\n")
                           .Arg(ParamFilterWord(args.filter))
                           .Arg(seed);
        // Thirteen column titles, separated by tabs. The rows the visitor appends must keep the
        // same order and number.
        table += "Element Name\tParam Type\tParam Name\tSerialization Type\tMin Value\tMax Value\tDefault "
                 "Value\tOriginal Value\tNew Value\tChange?\tEqual Default?\tSeed Value\tMatch Seed?\n";
        // Cleared for every repetition, so the summary describes the last pass and not a sum: 3
        // passes over 40 parameters report 40, not 120.
        counts = {};
        defaultMismatch = String();
        seedMismatch = String();
        // Without a DSP set the table consists of its two heading lines and all counts stay zero.
        if (DSP::DSPSetBase* set = m_delegate->GetDSPSet()) {
            for (const auto& [key, element] : set->GetElements()) {
                if (!element)
                    continue;
                // Opens a bracket around all changes to one element, closed by EndParamChanges
                // after the visit. It is also opened in modes that only compare or list.
                element->BeginParamChanges();
                ParamRandomizationVisitor visitor(generator, &table, &defaultMismatch, &seedMismatch, &counts,
                                                  element->GetName(), &options);
                element->VisitParams(visitor);
                element->EndParamChanges();
            }
        }
        // Told once per pass, after every element's bracket is closed, and not at all when values
        // were only compared or listed.
        if (args.setValues)
            m_delegate->ParamsChanged();
        Util::SetClipboardText(owner, table);
    }
    // "scramble 0x" runs no pass, so no summary may claim success. The message is queued, and is
    // dropped if an earlier one is still pending.
    if (args.repetitions > 0)
        ShowMessageLater(String(Caption(args.mode)), Summary(args, counts, defaultMismatch, seedMismatch));
}

} // namespace ConsoleCommand
