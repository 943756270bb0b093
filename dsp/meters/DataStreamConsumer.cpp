#include "dsp/meters/DataStreamConsumer.h"

#include <functional>

namespace DSP::Meter {

void MeterResultDelegateDataStreamConsumer::Consume(std::uint32_t blockPosition, DataStreamFillFunction& fill)
{
    if (m_delegate == nullptr) {
        return;
    }
    // Refused before a record is taken, so that none is lost.
    if (!fill) {
        throw std::bad_function_call();
    }
    DataStreamResult* result = m_delegate->AcquireResultSlot();
    if (result == nullptr) {
        return;
    }
    fill(*result);
    m_delegate->GetManager().PostResult(result, blockPosition);
}

} // namespace DSP::Meter
