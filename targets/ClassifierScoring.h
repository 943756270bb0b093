#pragma once

#include "XqBase/Util/Expected.h"
#include "dsp/chain/AudioCacheReader.h"
#include "ml/ClassifierFrontEnd.h"
#include "targets/ReferenceData.h"

#include <functional>
#include <memory>
#include <optional>

namespace Util {
class NumpyArchive;
}

namespace Referencing {

// The front-end settings of the instrument network (scores while streaming) and of the genre
// network (one run over the first 150 frames).
NeuralNet::ClassifierFrontEndConfig InstrumentClassifierConfig();
NeuralNet::ClassifierFrontEndConfig GenreClassifierConfig();

// One score per class label of `config` for the first 4 s of the reader's audio (repeated from
// its start when shorter), mixed to mono. A cancelled run scores what it read. Fails only when the
// front end refuses the archive or the configuration.
// Threads: one worker; reads the archive and the cache, which others may read at once. Allocates.
XqCore::expected<NeuralNet::ClassifierFrontEnd::Scores, NeuralNet::ClassifierError>
ScoreClasses(const Util::NumpyArchive* archive, const NeuralNet::ClassifierFrontEndConfig& config,
             const Tavi::AudioCacheReader& reader, const std::function<Tavi::CancelTaskStatus()>& cancelStatus);

// The most probable genre of the first 5 s; none when every score is 0 (nothing was evaluated),
// the best score is not finite, or the archive does not fit the genre network.
// Threads: as ScoreClasses.
std::optional<GenreClass> IdentifyGenre(const Tavi::AudioCacheReader& reader,
                                        const Util::NumpyArchive* archive,
                                        const std::function<Tavi::CancelTaskStatus()>& cancelStatus);

// The genre of ten genre-network scores, by the rule above.
std::optional<GenreClass> ChooseGenreClass(std::span<const float> scores);

} // namespace Referencing
