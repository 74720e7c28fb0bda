"""tervalo.run against the program: the summary as `tervalo run --json`
writes it and the meters as `--output` writes them, to the byte and the
bit; the monthly table and its plot; the errors; a Ctrl-C."""

import json
import os
import re
import signal
import subprocess
import sys
import threading

import numpy as np
import pandas as pd
import pytest

import tervalo
from tables import EPW, TMY3

PROGRAM = os.environ.get("TERVALO_PROGRAM")
needs_program = pytest.mark.skipif(not PROGRAM, reason="TERVALO_PROGRAM names no tervalo program")

WEEK = 7 * 1440


def program(*arguments):
    done = subprocess.run([PROGRAM, *arguments], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    return done




@pytest.fixture(scope="module")
def input_file(tmp_path_factory):
    """Six days of the reference year at another site as an input CSV, one
    row every two minutes of its time column."""
    path = tmp_path_factory.mktemp("input") / "inputs.csv"
    program("reference", "--output", str(path), "--steps", str(6 * 720), "--latitude", "38", "--tilt", "30")
    frame = pd.read_csv(path, float_precision="round_trip")
    frame["time"] *= 2
    frame.to_csv(path, index=False, float_format=repr)
    return path


@pytest.fixture(scope="module")
def profile_file(tmp_path_factory):
    """Ten days of a stochastic draw-off, as `tervalo loads` writes them."""
    path = tmp_path_factory.mktemp("profile") / "draw.csv"
    program("loads", "--output", str(path), "--days", "10", "--draw", "stochastic", "--seed", "5")
    return path


@pytest.fixture(scope="module")
def parameter_file(tmp_path_factory):
    path = tmp_path_factory.mktemp("params") / "plant.params"
    path.write_text("# a larger field\ncollectorArea = 90\ntankVolume1 = 1.5\n")
    return path


# Each case: the keywords of tervalo.run and the arguments of `tervalo run`.
# {input} and {params} stand for the fixtures' files.
CASES = {
    "the reference year": (dict(), []),
    "five weeks at another site, every 90 steps": (
        dict(steps=5 * WEEK, every=90, latitude=52.5, longitude=13.4, tilt=35, azimuth=-20.5),
        ["--steps", str(5 * WEEK), "--every", "90", "--latitude", "52.5", "--longitude", "13.4",
         "--tilt", "35", "--azimuth", "-20.5"]),
    "a parameter file, then parameters": (
        dict(steps=WEEK, params="{params}"),
        ["--steps", str(WEEK), "--params", "{params}"]),
    "parameters by name": (
        dict(steps=40 * 1440, every=1, params={"collectorArea": 75.5, "collectorSpecificFlow": 42.25}),
        ["--steps", str(40 * 1440), "--every", "1", "--set", "collectorArea=75.5", "--set", "collectorSpecificFlow=42.25"]),
    "a building with a stochastic draw-off": (
        dict(steps=WEEK, dwellings=[8, 8, 6, 2.5], occupants="1,2,3,4", draw="stochastic", seed=7,
             litres_per_person=40),
        ["--steps", str(WEEK), "--dwellings", "8,8,6,2.5", "--occupants", "1,2,3,4", "--draw", "stochastic",
         "--seed", "7", "--litres-per-person", "40"]),
    "a parameter file with a building, tapping cycles": (
        dict(steps=3 * 1440, params="{params}", dwellings="4,4,4,4", draw="tapping:L"),
        ["--steps", str(3 * 1440), "--params", "{params}", "--dwellings", "4,4,4,4", "--draw", "tapping:L"]),
    "a draw-off profile file, read once for two runs": (
        dict(steps=WEEK, draw="{profile}", dwellings="5,5,5,5"),
        ["--steps", str(WEEK), "--draw", "{profile}", "--dwellings", "5,5,5,5"]),
    "an input CSV, rows of two minutes": (
        dict(input="{input}", input_step=120, every=7),
        ["--input", "{input}", "--input-step", "120", "--every", "7"]),
    "an EPW weather file, another plane and sky": (
        dict(weather=EPW, steps=3 * WEEK, tilt=30, azimuth=15, sky="hdkr", cold_water=11.5, dwellings="6,6,6,6"),
        ["--weather", EPW, "--steps", str(3 * WEEK), "--tilt", "30", "--azimuth", "15", "--sky", "hdkr",
         "--cold-water", "11.5", "--dwellings", "6,6,6,6"]),
    "a TMY3 weather file placed elsewhere, its whole year": (
        dict(weather=TMY3, latitude=36.5, time_zone=-5, albedo=0.3, every=1440),
        ["--weather", TMY3, "--latitude", "36.5", "--time-zone", "-5", "--albedo", "0.3", "--every", "1440"]),
}


def fill(value, files):
    if isinstance(value, str):
        return value.format(**files)
    if isinstance(value, (list, tuple)):
        return type(value)(fill(v, files) for v in value)
    if isinstance(value, dict):
        return {k: fill(v, files) for k, v in value.items()}
    return value


def read_meter_csv(path):
    """The program's meter file, every value parsed to the double it was written from."""
    frame = pd.read_csv(path, float_precision="round_trip")
    return frame["time"].to_numpy(), frame[list(tervalo.METER_NAMES)].to_numpy(dtype=np.float64)


@needs_program
@pytest.mark.parametrize("case", CASES)
def test_a_run_gives_the_programs_figures_bit_for_bit(case, tmp_path, input_file, parameter_file, profile_file):
    files = {"input": input_file, "params": parameter_file, "profile": profile_file}
    keywords, arguments = fill(CASES[case], files)
    if "params" in keywords and keywords["params"] == str(parameter_file):
        keywords["params"] = parameter_file  # a path object, as a user passes it
    result = tervalo.run(**keywords)
    if "draw" in keywords:
        assert tervalo.run(**keywords).summary_json == result.summary_json  # the profile kept, not worn

    summary, meters = tmp_path / "summary.json", tmp_path / "meters.csv"
    program("run", *arguments, "--json", str(summary), "--output", str(meters))
    assert result.summary_json == summary.read_text()
    assert result.summary == json.loads(summary.read_text())

    times, values = read_meter_csv(meters)
    assert result.meters.index.name == "time"
    np.testing.assert_array_equal(result.meters.index.total_seconds().to_numpy(), times)
    assert list(result.meters.columns) == list(tervalo.METER_NAMES)
    np.testing.assert_array_equal(result.meters.to_numpy().view(np.uint64), values.view(np.uint64))


def test_the_monthly_table_holds_the_summarys_months_and_plots_on_demand():
    result = tervalo.run(steps=400 * 1440, every=None)
    monthly = result.monthly
    months = result.summary["months"]
    assert list(monthly.index) == [m["month"] for m in months[:12]] + ["Jan y2", "Feb y2"]
    assert len(result.meters) == 0
    for label, month in zip(monthly.index, months):
        row = monthly.loc[label]
        assert row["steps"] == month["steps"] and row["firstStep"] == month["firstStep"]
        assert [row[name] for name in tervalo.METER_NAMES] == [month["energies"][n] for n in tervalo.METER_NAMES]
        assert row["solarFraction"] == month["indicators"]["solarFraction"]
    assert tervalo.run(steps=WEEK).monthly.empty  # within its first month, as the program's summary

    # matplotlib only once a plot is asked for
    check = ("import sys, tervalo; r = tervalo.run(steps=2 * 44640); m = r.monthly;"
             "assert 'matplotlib' not in sys.modules; r.plot_monthly(); assert 'matplotlib' in sys.modules")
    subprocess.run([sys.executable, "-c", check], check=True, env={**os.environ, "MPLBACKEND": "Agg"})
    figure = result.plot_monthly()
    axes = figure.get_axes()
    assert len(axes) == 2  # energies, and the solar fraction
    assert [t.get_text() for t in axes[0].get_xticklabels()] == list(monthly.index)


@needs_program
def test_parameter_warnings_are_the_programs():
    with pytest.warns(tervalo.ParameterWarning) as caught:
        tervalo.run(steps=60, params={"timeStep": 120})
    done = program("run", "--steps", "60", "--set", "timeStep=120")
    expected = [line.removeprefix("tervalo: warning: ") for line in done.stderr.splitlines()
                if line.startswith("tervalo: warning: ")]
    assert [str(w.message) for w in caught] == expected and expected


ERROR_CASES = {
    "unknown parameter": (dict(params={"collectorAera": 80}), KeyError,
                          r"unknown parameter 'collectorAera'; did you mean 'collectorArea'\?"),
    "non-finite parameter": (dict(params={"collectorArea": float("nan")}), ValueError,
                             r"value of collectorArea: 'nan' is not a finite number"),
    "parameter given as text": (dict(params={"collectorArea": "80"}), TypeError, r"takes a number"),
    "missing weather file": (dict(weather="{tmp}/no-such.epw"), FileNotFoundError, r"no-such.epw"),
    "missing input file": (dict(input="{tmp}/no-such.csv"), FileNotFoundError,
                           r"cannot open '.*no-such.csv': No such file or directory"),
    "input file is a folder": (dict(input="{tmp}"), OSError, r"cannot read '.*': it is a directory"),
    "bad input data": (dict(input="{tmp}/bad.csv"), ValueError, r"bad.csv:3: "),
    "bad weather file": (dict(weather="{tmp}/bad.csv"), ValueError, r"bad.csv"),
    "unknown sky model": (dict(weather=EPW, sky="perrez"), ValueError, r"--sky 'perrez': expected isotropic"),
    "weather and an input CSV": (dict(weather=EPW, input="{tmp}/bad.csv"), ValueError, r"exclude each other"),
    "a weather option without a weather file": (dict(sky="hdkr"), ValueError, r"sky needs a weather file"),
    "missing parameter file": (dict(params="{tmp}/none.params"), FileNotFoundError, r"cannot open '.*none.params'"),
    "bad parameter file line": (dict(params="{tmp}/bad.params"), ValueError,
                                r"bad.params:2: unknown parameter 'tankVolum1'; did you mean 'tankVolume1'\?"),
    "negative steps": (dict(steps=-1), ValueError, r"steps -1: must not be negative"),
    "fractional steps": (dict(steps=2.5), TypeError, r"steps takes a whole number"),
    "every zero": (dict(every=0), ValueError, r"every 0: must be a positive number of steps"),
    "input step not a multiple of the step": (dict(input="{tmp}/bad.csv", input_step=90), ValueError,
                                              r"input_step 90: must be a positive multiple of 60"),
    "site with an input CSV": (dict(input="{tmp}/bad.csv", latitude=40), ValueError,
                               r"latitude sets the site of the reference year or a weather file"),
    "non-finite latitude": (dict(latitude=float("inf")), ValueError, r"latitude inf: must be a finite number"),
    "latitude off the earth": (dict(latitude=95), ValueError, r"latitude 95: must be a finite number of degrees"),
    "three dwelling types": (dict(dwellings="8,8,6"), ValueError, r"dwellings '8,8,6': expected four numbers"),
    "unknown draw-off source": (dict(draw="stochastc"), ValueError, r"--draw: .*stochastic"),
    "unknown option": (dict(tlit=30), TypeError, r"unknown run option 'tlit'; did you mean 'tilt'\?"),
}


@pytest.mark.parametrize("case", ERROR_CASES)
def test_bad_inputs_raise_the_expected_exception_with_the_message(case, tmp_path):
    (tmp_path / "bad.csv").write_text(
        "time," + ",".join(tervalo.INPUT_NAMES) + "\n0,0,0,0,10,12,0\n60,0,0,zero,10,12,0\n")
    (tmp_path / "bad.params").write_text("collectorArea = 80\ntankVolum1 = 2\n")
    keywords, exception, pattern = fill(ERROR_CASES[case], {"tmp": str(tmp_path)})
    with pytest.raises(exception) as raised:
        tervalo.run(steps=WEEK, **keywords) if "steps" not in keywords else tervalo.run(**keywords)
    message = raised.value.args[0] if raised.value.args else str(raised.value)
    assert re.search(pattern, str(message)), message


def test_ctrl_c_stops_a_long_run():
    # A hundred years would take many seconds; the signal stops it early.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        helper = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
        helper.start()
        with pytest.raises(KeyboardInterrupt):
            tervalo.run(steps=100 * 525_600, every=None)
            helper.join()  # a run that missed the signal meets it here
        helper.join()
    finally:
        signal.signal(signal.SIGINT, previous)
    assert tervalo.run(steps=60).summary["steps"] == 60  # and the next run is whole
