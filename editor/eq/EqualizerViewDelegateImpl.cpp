/*
 * Gives a newly added equalizer band its starting shape and Q, judged by the frequency it was
 * placed at. NodeAdded sorts that frequency into low end, middle or high end, and at either end
 * scans the other bands before choosing between a shelf and the bell. Shape and Q are written
 * through SetClamped, and the signal goes out last, so its listeners find the band already set up.
 */
#include "editor/eq/EqualizerViewDelegateImpl.h"

#include "dsp/eq/BandShape.h"
#include "editor/rodedo/EQBandController.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace Controller {

namespace {

constexpr std::initializer_list<BandShape> kLowShelves = {
    BandShape::Analog_Low_Shelf, BandShape::Resonant_Low_Shelf, BandShape::Vintage_Low_Shelf,
    BandShape::Baxandall_Bass, BandShape::Surgical_Low_Shelf};
constexpr std::initializer_list<BandShape> kHighShelves = {
    BandShape::Analog_High_Shelf, BandShape::Resonant_High_Shelf, BandShape::Vintage_High_Shelf,
    BandShape::Baxandall_Treble, BandShape::Surgical_High_Shelf};

template <class P, class T> void SetClamped(P* param, T value)
{
    if (!param)
        return;
    // Sorting the two ends first keeps std::clamp defined for a range given backwards: with ends
    // 10 and 0, a value of 24 becomes 10.
    const value_range<T> range = param->GetValueRange();
    param->SetValue(std::clamp(value, std::min(range.min, range.max), std::max(range.min, range.max)));
}

void SetShape(Rodedo::EQBandController& band, BandShape shape)
{
    SetClamped(band.GetOptions().shape, static_cast<unsigned int>(shape));
}

void SetQ(Rodedo::EQBandController& band, float q)
{
    SetClamped(band.GetOptions().q, q);
}

bool IsIn(std::initializer_list<BandShape> family, unsigned int shape)
{
    return std::any_of(family.begin(), family.end(),
                       [shape](BandShape s) { return static_cast<unsigned int>(s) == shape; });
}

// Whether a shown band other than the new one already has a shape of the family.
bool FamilyTaken(const Rodedo::EQController& eq, int bandIndex, std::initializer_list<BandShape> family)
{
    for (int i = 0; i < eq.GetNumBands(); ++i) {
        const Rodedo::EQBandController* other = eq.GetBand(i);
        if (!other || other->GetBandIndex() == bandIndex)
            continue;
        // A band without a visibility parameter counts as shown; only a parameter that reads false
        // takes it out of the search.
        const Controller::BoolParam* visible = other->GetVisibleValue();
        if (visible && !visible->GetValue())
            continue;
        if (IsIn(family, other->GetShape()))
            return true;
    }
    return false;
}

} // namespace

void EqualizerViewDelegateImpl::NodeAdded(const std::shared_ptr<Rodedo::EQController>& equalizer,
                                          int bandIndex)
{
    Rodedo::EQBandController* band = equalizer ? equalizer->GetBand(bandIndex) : nullptr;
    if (band) {
        const float hz = band->GetFrequency();
        // Both limits are inclusive. A node at 60 Hz becomes an Analog_Low_Shelf, or a bell if
        // another shown band is, say, a Baxandall_Bass.
        const bool low = hz <= kLowEndHz, high = hz >= kHighEndHz;
        if (low || high) {
            const auto family = low ? kLowShelves : kHighShelves;
            if (FamilyTaken(*equalizer, bandIndex, family)) {
                applyDefaultBandShape(*band);
            } else {
                SetShape(*band, low ? BandShape::Analog_Low_Shelf : BandShape::Analog_High_Shelf);
                SetQ(*band, kShelfQ);
            }
        } else {
            // Also a frequency that is not a number.
            applyDefaultBandShape(*band);
        }
        if (Controller::BoolParam* isStatic = band->GetOptions().isStatic)
            isStatic->SetValue(true);
    }
    // Emitted even when no equalizer or band was found.
    nodeAddedSignal.Emit();
}

void EqualizerViewDelegateImpl::applyDefaultBandShape(Rodedo::EQBandController& band)
{
    SetShape(band, BandShape::Bell);
    SetQ(band, kBellQ);
}

} // namespace Controller
