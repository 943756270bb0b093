#pragma once

#include "XqBase/common/String.h"
#include "XqBase/common/UniformRandom.h"
#include "dsp/element/ElementParam.h"

#include <cstdint>
#include <memory>

namespace ConsoleCommand {

// Draws a random value for every parameter it visits, sets the parameter to that value or to its
// default when asked, and appends one tab-separated row per parameter to a table that a developer
// pastes into a spreadsheet. The same seed and filter give the same value for the same parameter,
// whatever the mode, because one value is drawn for every visited parameter. UI thread only; the
// visitor points to the run's shared state, which outlives it.
class ParamRandomizationVisitor : public DSP::Element::ParamVisitor {
public:
    using String = XqCore::Private::String;

    // The run's random source, shared by the visitors of all elements.
    class RandGeneratorDelegate {
    public:
        explicit RandGeneratorDelegate(std::uint32_t seed);
        virtual ~RandGeneratorDelegate() = default;
        // The next value of the sequence, in [0, 1).
        virtual float NextUniform();
        virtual std::uint32_t GetSeed() const;

    private:
        Util::UniformRandom m_random;
    };

    struct Counts {
        std::uint32_t visited = 0;
        std::uint32_t singleValueRange = 0;
        std::uint32_t equalToDefault = 0;
        std::uint32_t equalToSeed = 0;
    };

    struct Options {
        bool nonDefault = false;
        bool setValues = false;
        bool skipSessionParams = false; // storage kind 0
        bool skipConfigParams = false;  // storage kind 1
        bool scramble = false;
    };

    ParamRandomizationVisitor(std::shared_ptr<RandGeneratorDelegate> generator, String* table,
                              String* firstDefaultMismatch, String* firstSeedMismatch, Counts* counts,
                              String elementName, const Options* options);

    void VisitFloat(const String& name, DSP::ElementParam<float>& param) override;
    void VisitBool(const String& name, DSP::ElementParam<bool>& param) override;
    void VisitEnum(const String& name, DSP::ElementParamEnum& param) override;

private:
    template <class T, class Handle, class Draw>
    void Visit(const char* typeWord, const String& name, Handle& param, Draw draw);
    bool Skips(std::uint32_t kind) const;

    std::shared_ptr<RandGeneratorDelegate> m_generator;
    String* m_table;
    String* m_firstDefaultMismatch;
    String* m_firstSeedMismatch;
    Counts* m_counts;
    String m_elementName;
    const Options* m_options;
};

} // namespace ConsoleCommand
