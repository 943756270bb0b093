"""Writes a small stand-in for the vocal-separation model: the real tensor names and shapes, a
graph that mixes the newest frame with the recurrent state, and state that changes every run.

usage: standin_separation_model.py OUTPUT [VARIANT]
VARIANT: "vocal" (default), "renamed" (the first input and output under other names),
"swapped" (the two state inputs in each other's places), "fewer" (no normaliser state),
"mid" (the oldest frame of the first channel as the stem, the other channel silent), "silent"
(a silent stem).
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

SPEC_IN = [2, 1, 1025, 3, 2]
SPEC_OUT = [2, 1, 1, 1025, 1, 2]
STATES = [2, 2, 2, 1, 7, 128]
NORM = [2, 1]


def const(name, array):
    return numpy_helper.from_array(np.asarray(array), name)


def build(variant):
    rng = np.random.default_rng(7)
    spec_in_name = "input_spectrogram" if variant != "renamed" else "spectrogram_in"
    spec_out_name = "output_spectrogram" if variant != "renamed" else "spectrogram_out"
    weights = rng.uniform(0.5, 1.5, size=[1, 1, 1025, 1, 1]).astype(np.float32)
    inits = [
        const("weights", weights),
        const("starts", np.array([2], dtype=np.int64)),
        const("ends", np.array([3], dtype=np.int64)),
        const("frame_axis", np.array([3], dtype=np.int64)),
        const("stem_axis", np.array([1], dtype=np.int64)),
        const("sum_axes", np.array([1, 2, 3, 4], dtype=np.int64)),
        const("norm_shape", np.array([2, 1], dtype=np.int64)),
        const("bias_shape", np.array([2, 1, 1, 1, 1], dtype=np.int64)),
        const("decay", np.array(0.75, dtype=np.float32)),
        const("one", np.array(1.0, dtype=np.float32)),
        const("tenth", np.array(0.1, dtype=np.float32)),
    ]
    nodes = [
        # The newest frame, scaled per bin, shifted by the normaliser state, through tanh.
        helper.make_node("Slice", [spec_in_name, "starts", "ends", "frame_axis"], ["last"]),
        helper.make_node("Mul", ["last", "weights"], ["scaled"]),
        helper.make_node("Reshape", ["input_states_normalize", "bias_shape"], ["bias"]),
        helper.make_node("Mul", ["bias", "tenth"], ["small_bias"]),
        helper.make_node("Add", ["scaled", "small_bias"], ["shifted"]),
        helper.make_node("Tanh", ["shifted"], ["squashed"]),
        helper.make_node("Unsqueeze", ["squashed", "stem_axis"], [spec_out_name]),
        # States: a decaying memory plus a constant, and a running sum of the input per channel.
        helper.make_node("Mul", ["input_states", "decay"], ["kept"]),
        helper.make_node("Add", ["kept", "one"], ["output_states"]),
        helper.make_node("ReduceSum", [spec_in_name, "sum_axes"], ["spec_sum"], keepdims=1),
        helper.make_node("Reshape", ["spec_sum", "norm_shape"], ["spec_sum_2d"]),
        helper.make_node("Mul", ["spec_sum_2d", "tenth"], ["spec_part"]),
        helper.make_node("Add", ["input_states_normalize", "spec_part"], ["norm_sum"]),
        helper.make_node("Add", ["norm_sum", "one"], ["output_states_normalize"]),
    ]
    float_type = TensorProto.FLOAT
    inputs = [
        helper.make_tensor_value_info(spec_in_name, float_type, SPEC_IN),
        helper.make_tensor_value_info("input_states", float_type, STATES),
        helper.make_tensor_value_info("input_states_normalize", float_type, NORM),
    ]
    outputs = [
        helper.make_tensor_value_info(spec_out_name, float_type, SPEC_OUT),
        helper.make_tensor_value_info("output_states", float_type, STATES),
        helper.make_tensor_value_info("output_states_normalize", float_type, NORM),
    ]
    if variant in ("mid", "silent"):
        gain = [[1.0], [0.0]] if variant == "mid" else [[0.0], [0.0]]
        inits += [
            const("oldest_end", np.array([1], dtype=np.int64)),
            const("zero", np.array([0], dtype=np.int64)),
            const("channel_gain", np.array(gain, dtype=np.float32).reshape([2, 1, 1, 1, 1])),
        ]
        nodes[:7] = [
            helper.make_node("Slice", [spec_in_name, "zero", "oldest_end", "frame_axis"], ["oldest"]),
            helper.make_node("Mul", ["oldest", "channel_gain"], ["kept_channel"]),
            helper.make_node("Unsqueeze", ["kept_channel", "stem_axis"], [spec_out_name]),
        ]
    if variant == "swapped":
        inputs[1], inputs[2] = inputs[2], inputs[1]
    if variant == "fewer":
        # No normaliser state: its input becomes a constant, its output goes.
        inits.append(const("input_states_normalize", np.zeros(NORM, dtype=np.float32)))
        inputs.pop()
        outputs.pop()
        nodes = nodes[:-2]
    graph = helper.make_graph(nodes, "main_graph", inputs, outputs, inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    return model


if __name__ == "__main__":
    variant = sys.argv[2] if len(sys.argv) > 2 else "vocal"
    onnx.save(build(variant), sys.argv[1])
