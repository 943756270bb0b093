// Runs a separation model step by step with the runtime's JavaScript binding, packing the
// channel buffers into the model's spectrogram input and carrying the recurrent state itself.
// stdin: {"model": path, "bins": bins per frame in each buffer, "steps": [[channel buffers...], ...],
//         "timedRuns": optional count of extra runs to time}
// stdout: {"outputs": [flat output spectrogram per step], "secondsPerRun": mean of the timed runs}
const ort = require('onnxruntime-node');
const fs = require('fs');

async function main() {
  const request = JSON.parse(fs.readFileSync(0, 'utf8'));
  const session = await ort.InferenceSession.create(request.model);
  const channels = 2, modelBins = 1025, frames = 3;
  const dims = { input_states: [2, 2, 2, 1, 7, 128], input_states_normalize: [2, 1] };
  const size = (shape) => shape.reduce((a, b) => a * b, 1);
  let states = new Float32Array(size(dims.input_states));
  let normalize = new Float32Array(size(dims.input_states_normalize));
  const feeds = (spectrogram) => ({
    input_spectrogram: new ort.Tensor('float32', spectrogram, [channels, 1, modelBins, frames, 2]),
    input_states: new ort.Tensor('float32', states, dims.input_states),
    input_states_normalize: new ort.Tensor('float32', normalize, dims.input_states_normalize),
  });
  const outputs = [];
  let spectrogram = new Float32Array(channels * modelBins * frames * 2);
  for (const step of request.steps) {
    spectrogram = new Float32Array(channels * modelBins * frames * 2);
    for (let c = 0; c < channels; ++c)
      for (let bin = 0; bin < Math.min(modelBins, request.bins); ++bin)
        for (let frame = 0; frame < frames; ++frame)
          for (let part = 0; part < 2; ++part) {
            const value = (bin === modelBins - 1 && part === 1) ? 0 : step[c][(frame * request.bins + bin) * 2 + part];
            spectrogram[((c * modelBins + bin) * frames + frame) * 2 + part] = value;
          }
    const result = await session.run(feeds(spectrogram));
    states = result.output_states.data;
    normalize = result.output_states_normalize.data;
    outputs.push(Array.from(result.output_spectrogram.data));
  }
  let secondsPerRun = 0;
  const timedRuns = request.timedRuns || 0;
  if (timedRuns > 0) {
    // Tensors built once, as the project's layer binds its buffers once: only the runs are timed.
    const timedFeeds = feeds(spectrogram);
    const start = process.hrtime.bigint();
    for (let i = 0; i < timedRuns; ++i)
      await session.run(timedFeeds);
    secondsPerRun = Number(process.hrtime.bigint() - start) / 1e9 / timedRuns;
  }
  process.stdout.write(JSON.stringify({ outputs, secondsPerRun }));
}

main().catch((e) => { console.error(String(e)); process.exit(1); });
