"""The model from Python: the pinned runs bit for bit through Model.run and
Model.step, models on threads, the named views, a Ctrl-C, and the errors."""

from concurrent.futures import ThreadPoolExecutor
import math
import os
import re
import signal
import threading
import time

import numpy as np
import pandas as pd
import pytest

import tervalo
from pinned import Scenario, assert_same_bits

FINITE_SCENARIOS = ["defaults", "dwelling-types"]


def run_all(model, inputs):
    return model.run(inputs)


def run_into_out(model, inputs):
    out = np.full((len(inputs), len(tervalo.METER_NAMES)), np.nan)
    assert model.run(inputs, out=out) is out
    return out


def run_dataframe(model, inputs):
    # Columns in reverse order, and a time besides: the six are taken by name.
    frame = pd.DataFrame(inputs, columns=tervalo.INPUT_NAMES)[list(reversed(tervalo.INPUT_NAMES))]
    frame.insert(3, "time", np.arange(len(inputs)) * 60.0)
    return model.run(frame)


def step_by_name(model, inputs):
    rows = []
    for values in inputs:
        model.step(dict(zip(tervalo.INPUT_NAMES, values)))
        rows.append([model.meters[name] for name in tervalo.METER_NAMES])
    return np.array(rows)


def step_by_sequence(model, inputs):
    rows = []
    for values in inputs:
        model.step(list(values))
        rows.append(model.meters.array())
    return np.array(rows)


DRIVERS = {
    "run": run_all,
    "run into out": run_into_out,
    "run on a DataFrame": run_dataframe,
    "step by name": step_by_name,
    "step by sequence": step_by_sequence,
}


def replay(scenario, drive, model=None):
    """Plays a scenario; returns (index of the first step, meters) per run of steps."""
    model = model or tervalo.Model()
    results = []
    step = 0
    for action in scenario.segments:
        if action[0] == "initialize":
            model.initialize()
        elif action[0] == "set":
            model.parameters[action[1]] = action[2]
        else:
            results.append((step, drive(model, action[1])))
            step += len(action[1])
    return results


@pytest.mark.parametrize("driver", DRIVERS)
@pytest.mark.parametrize("name", FINITE_SCENARIOS)
def test_pinned_scenarios_bit_for_bit(name, driver):
    scenario = Scenario.load(name)
    for first, meters in replay(scenario, DRIVERS[driver]):
        assert_same_bits(meters, scenario.expected[first:first + len(meters)], first)


def test_models_on_threads_give_the_bits_of_one_model():
    scenario = Scenario.load("dwelling-types")
    with ThreadPoolExecutor(max_workers=4) as pool:
        runs = list(pool.map(lambda _: replay(scenario, run_all), range(8)))
    for results in runs:
        for first, meters in results:
            assert_same_bits(meters, scenario.expected[first:first + len(meters)], first)


def test_non_finite_inputs_are_refused_and_the_model_keeps_its_state():
    # An hour of NaN inputs in mid-afternoon, then a fresh run: the NaN hour is
    # refused by run() and step(), the model stays as it was, and the steps
    # before it and the second run keep their bits.
    scenario = Scenario.load("nan-hour-and-restart")
    model = tervalo.Model()
    refused = 0
    step = 0
    for action in scenario.segments:
        if action[0] == "initialize":
            model.initialize()
            continue
        if action[0] == "set":
            model.parameters[action[1]] = action[2]
            continue
        inputs = action[1]
        bad_rows = np.flatnonzero(~np.isfinite(inputs).all(axis=1))
        if len(bad_rows):
            row = int(bad_rows[0])
            name = tervalo.INPUT_NAMES[int(np.flatnonzero(~np.isfinite(inputs[row]))[0])]
            prefix = model.run(inputs[:row])
            assert_same_bits(prefix, scenario.expected[step:step + row], step)
            held_steps, held_meters = model.steps, model.meters.array().view(np.uint64)
            with pytest.raises(ValueError, match=rf"^step {held_steps + 1}: input '{name}' is nan"):
                model.run(inputs[row:])
            with pytest.raises(ValueError, match=rf"^step {held_steps + 1}: input '{name}' is nan"):
                model.step(inputs[row])
            assert model.steps == held_steps
            assert np.array_equal(model.meters.array().view(np.uint64), held_meters)
            refused += 1
        else:
            assert_same_bits(model.run(inputs), scenario.expected[step:step + len(inputs)], step)
        step += len(inputs)
    assert refused == 1


def test_parameters_and_meters_by_name():
    model = tervalo.Model({"collectorArea": 80})
    parameters = model.parameters
    assert parameters["collectorArea"] == 80.0
    assert parameters.unit("collectorArea") == "m2"
    assert parameters.describe("collectorArea") == (
        "collectorArea = 80.0 m2 (default 46.6): collector area of the field")
    parameters.update(tankVolume1=0.25, collectorArea=math.inf)
    assert parameters["tankVolume1"] == 0.25 and parameters["collectorArea"] == math.inf
    parameters.reset()
    assert list(parameters) == list(tervalo.PARAMETER_NAMES)
    assert np.array_equal(np.array(list(parameters.values())).view(np.uint64),
                          np.array([p.default for p in tervalo.PARAMETERS]).view(np.uint64))
    assert model.meters.unit("irradiationPerArea") == "kWh/m2"
    assert dict(model.meters) == dict.fromkeys(tervalo.METER_NAMES, 0.0)


def with_value(rows, row, column, value):
    inputs = np.zeros((rows, len(tervalo.INPUT_NAMES)))
    inputs[row, column] = value
    return inputs


def inputs_by_name(**changes):
    values = dict.fromkeys(tervalo.INPUT_NAMES, 0.0)
    values.update(changes)
    return values


def set_meter(model):
    model.meters["collectorEnergy"] = 1.0


def remove_parameter(model):
    del model.parameters["collectorArea"]


# name: (call on a fresh model, exception, pattern its message matches)
ERROR_CASES = {
    "run on one row as a vector": (
        lambda m: m.run(np.zeros(6)), ValueError, r"shape \(n, 6\).*got shape \(6,\)"),
    "run on seven columns": (
        lambda m: m.run(np.zeros((4, 7))), ValueError, r"got shape \(4, 7\)"),
    "run on three dimensions": (
        lambda m: m.run(np.zeros((2, 4, 6))), ValueError, r"got shape \(2, 4, 6\)"),
    "run with an infinite draw-off in row 2": (
        lambda m: m.run(with_value(4, 2, 5, math.inf)), ValueError,
        r"^step 3: input 'buildingDrawFlow' is inf; .*\(row 2 of the inputs\)"),
    "run with a NaN irradiance in row 0": (
        lambda m: m.run(with_value(4, 0, 0, math.nan)), ValueError, r"^step 1: input 'irradianceTotal' is nan"),
    "run into a float32 out": (
        lambda m: m.run(np.zeros((3, 6)), out=np.zeros((3, 33), dtype=np.float32)), ValueError,
        r"out must be a writable C-ordered float64 array of shape \(3, 33\)"),
    "run into an out of the wrong length": (
        lambda m: m.run(np.zeros((3, 6)), out=np.zeros((4, 33))), ValueError, r"shape \(3, 33\)"),
    "run into an out in Fortran order": (
        lambda m: m.run(np.zeros((3, 6)), out=np.zeros((3, 33), order="F")), ValueError, r"C-ordered"),
    "run into an out over its own inputs": (
        lambda m: (lambda a: m.run(a[:18].reshape(3, 6), out=a.reshape(3, 33)))(np.zeros(99)),
        ValueError, r"share memory"),
    "run on text": (
        lambda m: m.run([["sunny"] * 6]), ValueError, r"could not convert"),
    "run on a DataFrame without the draw-off": (
        lambda m: m.run(pd.DataFrame(np.zeros((2, 5)), columns=tervalo.INPUT_NAMES[:5])),
        KeyError, r"missing input column 'buildingDrawFlow'"),
    "run on a DataFrame with a misspelt column": (
        lambda m: m.run(pd.DataFrame(np.zeros((2, 6)), columns=("irradiancetotal",) + tervalo.INPUT_NAMES[1:])),
        KeyError, r"missing input column 'irradianceTotal'; is it 'irradiancetotal'\?"),
    "step on five inputs": (
        lambda m: m.step([0.0] * 5), ValueError, r"a step takes 6 inputs"),
    "step on text": (
        lambda m: m.step("123456"), TypeError, r"mapping by input name or a sequence"),
    "step with an outdoor temperature of -inf": (
        lambda m: m.step(inputs_by_name(outdoorTemperature=-math.inf)), ValueError,
        r"^step 1: input 'outdoorTemperature' is -inf"),
    "step with a misspelt input": (
        lambda m: m.step({**inputs_by_name(), "outdoorTemprature": 5.0}), KeyError,
        r"did you mean 'outdoorTemperature'\?"),
    "step without the cold water": (
        lambda m: m.step({k: v for k, v in inputs_by_name().items() if k != "coldWaterTemperature"}),
        KeyError, r"missing input 'coldWaterTemperature'"),
    "parameter misspelt": (
        lambda m: m.parameters["colectorArea"], KeyError,
        r"unknown parameter 'colectorArea'; did you mean 'collectorArea'\?"),
    "parameter far from every name": (
        lambda m: m.parameters.unit("zzz"), KeyError, r"^unknown parameter 'zzz'$"),
    "parameter of a very long name": (
        lambda m: m.parameters["x" * 100_000], KeyError, r"unknown parameter 'x{64}\.\.\.'"),
    "parameter set to text": (
        lambda m: m.parameters.__setitem__("collectorArea", "80"), TypeError, r"takes a number"),
    "parameter removed": (remove_parameter, TypeError, r"cannot be removed"),
    "meter misspelt": (
        lambda m: m.meters["colectorEnergy"], KeyError, r"did you mean 'collectorEnergy'\?"),
    "meter written": (set_meter, TypeError, r"does not support item assignment"),
}


@pytest.mark.parametrize("case", ERROR_CASES)
def test_errors_name_the_fault_and_take_no_step(case):
    call, exception, pattern = ERROR_CASES[case]
    model = tervalo.Model()
    with pytest.raises(exception) as raised:
        call(model)
    message = raised.value.args[0] if raised.value.args else str(raised.value)
    assert re.search(pattern, str(message)), message
    assert model.steps == 0
    assert not model.meters.array().any()


def long_inputs(steps):
    # A bright, drawing afternoon, the same every step.
    return np.tile([800.0, 150.0, 30.0, 25.0, 12.0, 300.0], (steps, 1))


def when_running(model, action):
    """Calls action on another thread once model's run is under way."""
    def wait_then_act():
        while model.steps == 0:
            time.sleep(0.0005)
        action()
    thread = threading.Thread(target=wait_then_act)
    thread.start()
    return thread


def test_ctrl_c_stops_a_long_run():
    # The helper thread only gets to run while run() has let go of the GIL.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        model = tervalo.Model()
        inputs = long_inputs(300_000)
        helper = when_running(model, lambda: os.kill(os.getpid(), signal.SIGINT))
        with pytest.raises(KeyboardInterrupt):
            model.run(inputs, check_every=256)
            helper.join()  # a run that missed the signal meets it here
        helper.join()
    finally:
        signal.signal(signal.SIGINT, previous)
    assert 0 < model.steps < len(inputs)


def test_one_model_refuses_a_second_thread_while_it_runs():
    model = tervalo.Model()
    refusals = []

    def try_to_step():
        try:
            model.step([0.0] * 6)
        except RuntimeError as error:
            refusals.append(str(error))

    helper = when_running(model, try_to_step)
    meters = model.run(long_inputs(300_000), check_every=256)
    helper.join()
    assert refusals == ["this model is running in another thread"]
    assert model.steps == len(meters)
