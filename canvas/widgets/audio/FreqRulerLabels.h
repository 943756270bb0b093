#pragma once

#include "XqBase/common/String.h"

#include <vector>

// What the frequency rulers write and where their linear labels go: the label step for a span,
// the label and minor-tick frequencies of a range, frequency texts and the musical-note helpers.
// Stateless: any thread.
namespace UI {

struct FreqLabelStep {
    double step = 0.0;
    // A 2, 20, 200 ... step: one minor tick between labels instead of four.
    bool halfStep = false;
    int decimals = 0;
};

// The step for labels at least `minimumSpanHz` apart: the smallest of 10^u, 10^a / 2 and 10^v / 5
// covering that span (ties prefer the finer-looking 5 and then 2 forms).
FreqLabelStep LinearLabelStep(double minimumSpanHz);

struct FreqLabelPositions {
    std::vector<double> labels;
    std::vector<double> minorTicks;
};

// Every multiple of the step from floor(lo / step) to floor(hi / step), with the minor ticks that
// follow each label. Empty for a step that is not positive and finite or a range of more than
// 100000 labels.
FreqLabelPositions LinearLabelFrequencies(double lo, double hi, const FreqLabelStep& step);

// Label text: the value with `decimals` decimals, trailing zeros dropped; with `kiloLabels`, whole
// thousands and short fractions of them as "1.5k".
XqCore::Private::String FormatFrequency(float hz, int decimals, bool kiloLabels);

// Equal-tempered semitones above C0 (16.35 Hz), not below 0.
int NoteNumberForFrequency(float hz);
// "A 4" for 440 Hz; empty outside 15-20000 Hz and from octave 9 up.
XqCore::Private::String NoteNameForFrequency(float hz);
double FrequencyForMidiNote(double note);
// -1.2e36 for frequencies within 1e-36 of zero.
double MidiNoteForFrequency(double hz);

// A piano key of a semitone (the note number modulo 12, 0 = C): whether it is black, and how far in
// semitones a white key reaches below and above its bounds under its black neighbours.
struct PianoKeyShape {
    bool black;
    double lowerExtension;
    double upperExtension;
};
PianoKeyShape PianoKeyShapeOf(int note);

} // namespace UI
