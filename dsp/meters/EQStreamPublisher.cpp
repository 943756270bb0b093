#include "dsp/meters/EQStreamPublisher.h"

namespace DSP::Meter {

void EQStreamPublisher::Build(DataStreamHelper::Options&& options, std::uint32_t maxBlockFrames)
{
    m_helper = MakeDataStreamHelper(std::move(options));
    m_helper->SetMaxBlockSize(maxBlockFrames);
}

EQStreamPublisher::~EQStreamPublisher() = default;

} // namespace DSP::Meter
