#pragma once

#include "dsp/filters/IIRDesign.h"

#include <map>
#include <memory>

namespace DSP {

// Designers per sampling rate, in two maps, so that equalizer instances at one rate share them.
// No locking: the equalizer fetches its designers during initialisation (set-up threads);
// a missing rate constructs a designer (allocates).
class IIRDesignSet {
public:
    std::shared_ptr<IIRDesign>& GetFirstDesign(float sampleRate) { return GetOrCreate(m_first, sampleRate); }
    std::shared_ptr<IIRDesign>& GetSecondDesign(float sampleRate)
    {
        return GetOrCreate(m_second, sampleRate);
    }

private:
    using Map = std::map<float, std::shared_ptr<IIRDesign>>;

    static std::shared_ptr<IIRDesign>& GetOrCreate(Map& map, float sampleRate)
    {
        auto it = map.find(sampleRate);
        if (it == map.end()) {
            it = map.emplace(sampleRate, std::make_shared<IIRDesign>(sampleRate)).first;
        }
        return it->second;
    }

    Map m_first;
    Map m_second;
};

} // namespace DSP
