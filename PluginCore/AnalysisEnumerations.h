#pragma once

#include "XqBase/common/Enum.h"

// Named enumerations of the reference analysis, classifiers, capture and model files.
namespace Referencing {
XQ_ENUM(InstrumentClass, int, Voice, Guitar, Percussion, Bass, Piano, Other);
XQ_ENUM(GenreClass, int, Cinematic, Country, EDM, Folk, Hip_Hop, Jazz, Pop, Rnb, Reggae, Rock);
} // namespace Referencing

XQ_ENUM(ModelFileFormat, int, NPZ);
// The name the plug-in definition's model loader uses for the same enumeration.
using ModelFileKind = ModelFileFormat;

XQ_ENUM(FileLoadError, int, InvalidFilePath, InvalidChannelCount, LoadError, CannotOpenTempFile,
        DecodeFailure, SavingFailure, DeletionFailure);

XQ_ENUM(CaptureResetMode, int, PreserveLearnedState, ClearLearnedState);
XQ_ENUM(DrumClass, int, Kick, Snare, HiHat, Tom, Cymbal, Percussion);
XQ_ENUM(LearnSource, int, None, User, Learner);
XQ_ENUM(StemClass, int, Vocal, Drum, Bass, Other);
