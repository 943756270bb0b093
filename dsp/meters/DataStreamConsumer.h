#pragma once

#include "XqBase/common/MoveOnlyFunction.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/MeterResultDelegate.h"

#include <cstdint>

// Where a data-stream helper hands its completed blocks. IsActive and Consume: processing thread;
// no allocation, no lock.
namespace DSP::Meter {

// Writes one block into a result; the callable lives inside the function (96 bytes, no heap).
using DataStreamFillFunction = OperationChain::MoveOnlyFunction<96, void(DataStreamResult&)>;

class DataStreamConsumer {
public:
    virtual ~DataStreamConsumer() = default;
    // Whether blocks are wanted at all; while false the helper does no work.
    virtual bool IsActive() = 0;
    // Once per completed block; calls fill at most once with a result of its own.
    virtual void Consume(std::uint32_t blockPosition, DataStreamFillFunction& fill) = 0;
};

// Feeds a meter result delegate: fills a free record on every decimation-th block while someone
// subscribes and posts it with the block position as its frame offset. The delegate outlives it.
class MeterResultDelegateDataStreamConsumer final : public DataStreamConsumer {
public:
    explicit MeterResultDelegateDataStreamConsumer(MeterResultDelegate<DataStreamResult>* delegate)
        : m_delegate(delegate)
    {
    }

    bool IsActive() override { return m_delegate != nullptr && m_delegate->GetSubscriberCount() != 0; }
    void Consume(std::uint32_t blockPosition, DataStreamFillFunction& fill) override;

private:
    MeterResultDelegate<DataStreamResult>* m_delegate;
};

} // namespace DSP::Meter
