"""tervalo.sweep on this machine against `tervalo sweep`: the results table
to the bit; a weather file's variants against their single runs; the errors;
a Ctrl-C."""

import os
import re
import signal
import subprocess
import threading

import numpy as np
import pandas as pd
import pytest

import tervalo
from tables import EPW, TMY3, assert_same_table, read_results

PROGRAM = os.environ.get("TERVALO_PROGRAM")
needs_program = pytest.mark.skipif(not PROGRAM, reason="TERVALO_PROGRAM names no tervalo program")

WEEK = 7 * 1440

# Each case: the variants, the base of tervalo.sweep and the same base as
# `tervalo sweep` options.
CASES = {
    "two parameters crossed": (
        [{"collectorArea": a, "tankVolume1": v} for a in (30, 50.5, 71.25) for v in (1.0, 2.5)],
        {"steps": WEEK}, ["--steps", str(WEEK)]),
    "names, run settings and blank fields": (
        pd.DataFrame({"name": ["small", "north", "big building", "tapping"],
                      "collectorArea": [20.0, None, 90.0, np.nan],
                      "latitude": [None, 60.0, None, None],
                      "dwellings": [None, None, "20,20,10,5", None],
                      "draw": [None, None, "stochastic", "tapping:M"],
                      "seed": pd.Series([None, None, 11, None], dtype=object)}),
        {"steps": 2 * WEEK, "params": {"tankVolume2": 3.0}, "tilt": 30},
        ["--steps", str(2 * WEEK), "--set", "tankVolume2=3.0", "--tilt", "30"]),
    "a weather file, planes, skies and another file": (
        [{"tilt": 20, "sky": "isotropic"}, {"tilt": 60}, {"weather": TMY3, "albedo": 0.35}, {"azimuth": -30}],
        {"weather": EPW, "steps": WEEK, "sky": "hdkr", "cold_water": 12},
        ["--weather", EPW, "--steps", str(WEEK), "--sky", "hdkr", "--cold-water", "12"]),
    "past a month, over a building": (
        [{"collectorArea": a} for a in (40, 80)],
        {"steps": 40 * 1440, "dwellings": "6,6,6,6"}, ["--steps", str(40 * 1440), "--dwellings", "6,6,6,6"]),
}


@needs_program
@pytest.mark.parametrize("case", CASES)
def test_a_sweep_gives_the_programs_table_bit_for_bit(case, tmp_path):
    variants, base, options = CASES[case]
    results = tervalo.sweep(variants, base=base)

    table = tmp_path / "variants.csv"
    (variants if isinstance(variants, pd.DataFrame) else pd.DataFrame(variants)).to_csv(
        table, index=False, float_format=repr)
    out = tmp_path / "results.csv"
    done = subprocess.run([PROGRAM, "sweep", "--variants", str(table), *options, "--output", str(out)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert_same_table(results, read_results(out.read_text()))
    if isinstance(variants, pd.DataFrame):
        assert results.index.equals(variants.index)


def test_a_weather_files_variants_are_its_single_runs():
    variants = [{"tilt": t, "collectorArea": a} for t in (20, 60) for a in (30, 60)]
    base = {"weather": EPW, "steps": WEEK, "sky": "isotropic"}
    results = tervalo.sweep(variants, base=base, jobs=2)
    for (_, row), variant in zip(results.iterrows(), variants):
        single = tervalo.run(EPW, steps=WEEK, sky="isotropic", tilt=variant["tilt"],
                             params={"collectorArea": variant["collectorArea"]}, every=None)
        for name in tervalo.METER_NAMES:
            assert np.float64(row[name]).view(np.uint64) == np.float64(single.summary["totals"][name]).view(np.uint64)


def test_a_chunks_variants_side_by_side_are_each_its_run_alone(tmp_path):
    # A cluster's chunk steps its variants four at a time: every row (each
    # figure in its shortest exact form), warning and failure is the
    # variant's alone, the failures (a missing file, a draw-off past the
    # largest double) beside good ones, and a tank without volume, whose NaN
    # meters are those of its run alone too.
    from tervalo import _tervalo
    from tervalo.run import RunSpec, prepared_inputs
    from tervalo.sweep import SOURCE_NAME, _base_spec, _failure, run_variants, variant_table

    variants = [{"collectorArea": 20}, {"litresPerPerson": 8e306}, {"input": str(tmp_path / "missing.csv")},
                {"collectorArea": 60, "buildingDrawWeight": 2}, {"weather": EPW, "sky": "isotropic", "tilt": 60},
                {"litresPerPerson": 1e305},
                {"tilt": 60}, {"tankVolume1": 0}]
    header, rows, _ = variant_table(variants)
    plan = _tervalo.VariantPlan(header, rows, SOURCE_NAME)
    prepared = _base_spec({"steps": 2 * 1440, "draw": "reference"})
    numbers = list(range(1, len(variants) + 1))
    alone = []
    for number in numbers:
        variant = RunSpec(plan.apply(number, prepared.case))
        inputs = prepared_inputs(variant, keep_input_text=True)
        try:
            row, told = _tervalo.run_variant(plan, number, variant.case, **inputs)
            weather = inputs.get("weather")
            alone.append((number, row, list(told), list(weather.warnings) if weather else [], None))
        except Exception as error:
            alone.append((number, None, [], [], _failure(plan, number, error)))
    assert run_variants(plan, prepared, numbers) == alone
    assert [outcome[4] is not None for outcome in alone] == [False, True, True, False, False, False, False, False]
    assert "nan" in alone[7][1]
    assert alone[3][2] and alone[4][3]  # warnings of a parameter and of the weather file
    assert "is inf, not a finite number" in alone[1][4]


ERROR_CASES = {
    "unknown setting": ([{"collectorAera": 1.0}], KeyError, r"'collectorAera'.*did you mean 'collectorArea'"),
    "bad value": ([{"collectorArea": 50}, {"collectorArea": "big"}], ValueError,
                  r"variant 'v2' \(variants line 2\), column 'collectorArea'"),
    "no variant": ([], ValueError, r"no variant to run"),
    "a variant's input file missing": ([{"input": "/nonexistent/inputs.csv"}], FileNotFoundError,
                                       r"variant 'v1'.*cannot open '/nonexistent/inputs.csv'"),
    "a variant that is no mapping": ([("collectorArea", 1)], TypeError, r"a variant is a mapping"),
    "bad base": ([{"collectorArea": 50}], KeyError, r"unknown parameter 'colectorArea'"),
}


@pytest.mark.parametrize("case", ERROR_CASES)
def test_bad_variants_are_refused_before_anything_runs(case):
    variants, exception, pattern = ERROR_CASES[case]
    base = {"steps": 60, "params": {"colectorArea": 1}} if case == "bad base" else {"steps": 60}
    with pytest.raises(exception) as raised:
        tervalo.sweep(variants, base=base)
    message = raised.value.args[0] if raised.value.args else str(raised.value)
    assert re.search(pattern, str(message)), message


def test_ctrl_c_stops_a_long_sweep():
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        helper = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
        helper.start()
        with pytest.raises(KeyboardInterrupt):
            # Hours of work on every core, were it not stopped.
            tervalo.sweep([{"collectorArea": 20 + k} for k in range(2000)], base={"steps": 525_600})
            helper.join()
        helper.join()
    finally:
        signal.signal(signal.SIGINT, previous)
