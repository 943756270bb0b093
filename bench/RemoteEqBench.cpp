// The remote equalizer's sampling rate: read from the peer at each call (as the EQ display does
// per redraw) over the in-process data multiplexer, beside the rate the controller cached when it
// connected.
#include "editor/eqcontrol/tests/RemotePeerFixture.h"

#include <benchmark/benchmark.h>

namespace {

struct Connected {
    EqControlTest::PeerEqualizer peer{8, {}};
    EqControlTest::Connection connection{peer, XQ_DATAMUX_LIBRARY};
    std::shared_ptr<Controller::RemoteEqualizerViewController> remote = connection.Connect();
};

Connected& Shared()
{
    static Connected connected;
    return connected;
}

void BM_SamplingRate_RemoteRead(benchmark::State& state)
{
    Controller::RemoteEqualizerViewController& remote = *Shared().remote;
    for (auto _ : state)
        benchmark::DoNotOptimize(remote.GetSamplingRate());
}

void BM_SamplingRate_Cached(benchmark::State& state)
{
    Controller::RemoteEqualizerViewController& remote = *Shared().remote;
    for (auto _ : state)
        benchmark::DoNotOptimize(remote.GetCachedSamplingRate());
}

} // namespace

BENCHMARK(BM_SamplingRate_RemoteRead);
BENCHMARK(BM_SamplingRate_Cached);
