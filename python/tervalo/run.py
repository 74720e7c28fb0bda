"""Runs of the installation, as ``tervalo run`` makes them.

    result = tervalo.run(steps=7 * 1440, params={"collectorArea": 80.0})
    result.summary["indicators"]["solarFraction"]
    result.meters        # cumulative meters every hour, indexed by time
    result.monthly       # the energies and indicators of every month
    result.plot_monthly()

A run goes through the same runner as the program, so its summary holds the
figures of ``tervalo run --json``, bit for bit.
"""

from collections.abc import Mapping
import json
import math
import os
import threading
import warnings

import numpy as np

from . import _tervalo
from ._names import nearest_name
from .model import METER_NAMES

Cancelled = _tervalo.Cancelled


class ParameterWarning(UserWarning):
    """A parameter condition the model accepts but no real installation has,
    with where it arose (the program prints these on standard error)."""


class WeatherWarning(UserWarning):
    """Something in a weather file that the run goes on with (dropped energy,
    filled values), as the program prints it."""


# The settings of a run around the model besides its parameters, by the
# keyword of tervalo.run, with their meaning; the program's option of the
# same name (input_step is --input-step). A setting the runner gains is one
# more row here and one line where make_spec hands it over.
RUN_OPTIONS = {
    "input": "input CSV of the six inputs, instead of a weather file or the reference year",
    "input_step": "seconds of model time each row of the input CSV lasts, a multiple of 60",
    "dwellings": "dwellings of each of the four types, as 10,10,10,10 or four numbers",
    "occupants": "people in one dwelling of each type, as 1,2,3,4 or four numbers",
    "draw": "draw-off source: reference, tapping:M|L|XL|XXL, stochastic or a profile CSV",
    "litres_per_person": "water one person draws a day, l, for reference and stochastic",
    "seed": "seed of the tapping shifts and the stochastic draws",
    "latitude": "site latitude, degrees north: the reference year's, or instead of the weather file's",
    "longitude": "site longitude, degrees east: the reference year's, or instead of the weather file's",
    "tilt": "collector tilt, degrees from horizontal",
    "azimuth": "collector azimuth, degrees from south, west positive",
    "time_zone": "hours ahead of UTC of the weather file's clock, instead of the file's",
    "albedo": "ground reflectance, 0 to 1, instead of the weather file's",
    "sky": "sky model of the diffuse irradiance: isotropic, hdkr or perez",
    "cold_water": "cold water: correlation, ground or a temperature in degC",
    "delta_t": "TT - UT for the sun's position, s",
}

_PLACE_OPTIONS = ("latitude", "longitude", "tilt", "azimuth")
_WEATHER_OPTIONS = ("time_zone", "albedo", "sky", "cold_water", "delta_t")
_WEATHER_DEFAULTS = {"sky": "perez", "cold_water": "correlation"}


def _whole_number(name, value):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        if isinstance(value, (float, np.floating)) and float(value).is_integer():
            return int(value)
        raise TypeError(f"{name} takes a whole number, not {value!r}")
    return int(value)


def _number(name, value):
    if isinstance(value, (str, bytes, bool)) or not isinstance(value, (int, float, np.number)):
        raise TypeError(f"{name} takes a number, not {value!r}")
    return float(value)


def _per_type(name, value):
    """The text "N1,N2,N3,N4" of a value for each dwelling type."""
    if isinstance(value, str):
        return value
    try:
        values = list(value)
    except TypeError:
        values = None
    if values is None or any(isinstance(v, (str, bytes, bool)) or not isinstance(v, (int, float, np.number))
                             for v in values):
        raise TypeError(f"{name} takes four numbers or their text, as 8,8,6,2; not {value!r}")
    return ",".join(repr(float(v)) for v in values)


class RunSpec:
    """What one run needs: the runner's case, its parameters resolved and
    its weather file's options set. Made by make_spec from tervalo.run's
    arguments."""

    def __init__(self, case):
        self.case = case  # _tervalo.RunCase


def make_spec(weather=None, params=None, steps=None, **options):
    """The RunSpec of tervalo.run's arguments; raises the errors it documents."""
    for name in options:
        if name not in RUN_OPTIONS:
            suggestion = nearest_name(name, RUN_OPTIONS)
            hint = f"; did you mean '{suggestion}'?" if suggestion else ""
            raise TypeError(f"unknown run option '{name}'{hint}")
    options = {name: value for name, value in options.items() if value is not None}
    case = _tervalo.RunCase()
    if params is not None:
        if isinstance(params, (str, os.PathLike)):
            case.parameter_file = os.fspath(params)
        elif isinstance(params, Mapping):
            for name, value in params.items():
                if not isinstance(name, str):
                    raise KeyError(f"parameter names are text, not {name!r}")
                case.set_parameter(name, _number(f"parameter '{name}'", value))
        else:
            raise TypeError("params is a mapping of parameter values or the path of a parameter file")
    if steps is not None:
        steps = _whole_number("steps", steps)
        if steps < 0:
            raise ValueError(f"steps {steps}: must not be negative")
        case.steps = steps

    if weather is not None and "input" in options:
        raise ValueError("weather and input exclude each other: a run reads one of them")
    if "input" in options:
        case.input_path = os.fspath(options["input"])
        for name in _PLACE_OPTIONS:
            if name in options:
                raise ValueError(f"{name} sets the site of the reference year or a weather file; "
                                 "an input CSV brings its own irradiance")
    if "input_step" in options:
        if "input" not in options:
            raise ValueError("input_step needs an input CSV (input=...)")
        value = _whole_number("input_step", options["input_step"])
        if value <= 0 or value % 60 != 0:
            raise ValueError(f"input_step {value}: must be a positive multiple of 60 seconds, the model step")
        case.input_step = value
    if weather is None:
        for name in _WEATHER_OPTIONS:
            if name in options:
                raise ValueError(f"{name} needs a weather file (weather=...)")

    for name in ("dwellings", "occupants"):
        if name in options:
            setattr(case, name, _per_type(name, options[name]))
    if "draw" in options:
        case.draw = os.fspath(options["draw"])
    if "litres_per_person" in options:
        case.litres_per_person = _number("litres_per_person", options["litres_per_person"])
    if "seed" in options:
        seed = _whole_number("seed", options["seed"])
        if seed < 0:
            raise ValueError(f"seed {seed}: must not be negative")
        case.seed = seed
    for name in _PLACE_OPTIONS:
        if name in options:
            setattr(case, name, _number(name, options[name]))

    # As the program does, the weather options are kept without a file too,
    # so that a sweep's variant naming one reads it over this site and plane.
    reading = {name: (_number(name, options[name]) if name in options else None)
               for name in ("latitude", "longitude", "time_zone", "albedo", "delta_t")}
    for name in ("sky", "cold_water"):
        value = options.get(name, _WEATHER_DEFAULTS[name])
        if name == "cold_water" and not isinstance(value, str):
            value = repr(_number(name, value))
        elif not isinstance(value, str):
            raise TypeError(f"{name} takes a text, not {value!r}")
        reading[name] = value
    case.set_weather("" if weather is None else os.fspath(weather), **reading)
    case.resolve()
    return RunSpec(case)


class RunResult:
    """The results of one run.

    ``meters``: the 33 cumulative meters (kWh; irradiationPerArea kWh/m2)
    every ``every`` steps and after the last one, a DataFrame indexed by the
    model time at the end of each row (a TimedeltaIndex named ``time``).
    ``summary``: the summary as ``tervalo run --json`` writes it, a dict;
    ``summary_json`` the same document as its text.
    ``monthly``: one row per calendar month that the run touched.
    ``warnings``: the parameter warnings of the run.
    """

    def __init__(self, raw):
        self._time = raw["time"]
        self._meter_values = raw["meters"]
        self.summary_json = raw["summary"]
        self.summary = json.loads(self.summary_json)
        self.warnings = list(raw["warnings"])
        self._meters = None
        self._monthly = None

    @property
    def meters(self):
        if self._meters is None:
            import pandas as pd

            index = pd.to_timedelta(self._time, unit="s")
            index.name = "time"
            self._meters = pd.DataFrame(self._meter_values, index=index, columns=list(METER_NAMES), copy=False)
        return self._meters

    @property
    def monthly(self):
        """A DataFrame indexed by month ("Jan", ..., "Jan y2" in a second
        year): year, firstStep and steps, the energy of each meter within the
        month, and the month's indicators (NaN where not available). Empty
        for a run within its first month, as in the program's summary."""
        if self._monthly is None:
            import pandas as pd

            rows, labels = [], []
            for month in self.summary["months"]:
                row = {"year": month["year"], "firstStep": month["firstStep"], "steps": month["steps"]}
                row.update(month["energies"])
                row.update({k: (math.nan if v is None else v) for k, v in month["indicators"].items()})
                rows.append(row)
                labels.append(month["month"] + (f" y{month['year']}" if month["year"] > 1 else ""))
            columns = ["year", "firstStep", "steps", *METER_NAMES, *self.summary["indicators"]]
            self._monthly = pd.DataFrame(rows, index=pd.Index(labels, name="month"), columns=columns)
        return self._monthly

    def plot_monthly(self, ax=None):
        """A matplotlib figure of the monthly energy balance: the heat put
        into the tanks by the sun and by the backup, stacked, the heat
        delivered at the taps, the tank and pipe losses, and the solar
        fraction on a second axis. Draws into ``ax`` when given."""
        return plot_monthly(self.monthly, ax=ax)

    def __repr__(self):
        indicators = self.summary["indicators"]
        fraction = indicators["solarFraction"]
        shown = "n/a" if fraction is None else f"{fraction:.3f}"
        return f"<tervalo.RunResult: {self.summary['steps']} steps, solar fraction {shown}>"


def plot_monthly(monthly, ax=None):
    """The monthly energy balance of a ``RunResult.monthly`` table; see
    RunResult.plot_monthly. matplotlib is imported here, on demand."""
    from matplotlib.figure import Figure

    if ax is None:
        figure = Figure(figsize=(9, 4.5), layout="constrained")
        ax = figure.add_subplot()
    else:
        figure = ax.figure
    x = np.arange(len(monthly))
    width = 0.38
    solar = monthly["tankSolarEnergyTotal"].to_numpy()
    backup = monthly["tankBackupEnergyTotal"].to_numpy()
    ax.bar(x - width / 2, solar, width, label="tank solar", color="#f2a900")
    ax.bar(x - width / 2, backup, width, bottom=solar, label="tank backup", color="#7f7f7f")
    ax.bar(x + width / 2, monthly["tapDeliveredEnergyTotal"].to_numpy(), width, label="tap delivered",
           color="#1f77b4")
    ax.plot(x, -monthly["tankLossEnergyTotal"].to_numpy(), "v-", color="#d62728", label="tank losses")
    ax.plot(x, monthly["pipeLossEnergy"].to_numpy(), "^--", color="#9467bd", label="pipe losses")
    ax.set_xticks(x, list(monthly.index))
    ax.set_ylabel("energy, kWh")
    ax.set_title("Monthly energy balance")
    fraction_axis = ax.twinx()
    fraction_axis.plot(x, 100.0 * monthly["solarFraction"].to_numpy(), "o-", color="#2ca02c",
                       label="solar fraction")
    fraction_axis.set_ylabel("solar fraction, %")
    fraction_axis.set_ylim(0, 100)
    handles, labels = ax.get_legend_handles_labels()
    more_handles, more_labels = fraction_axis.get_legend_handles_labels()
    ax.legend(handles + more_handles, labels + more_labels, loc="upper center", bbox_to_anchor=(0.5, -0.08),
              ncol=6, fontsize="small", frameon=False)
    return figure


# Per process (so per Dask worker): the reference year of each site, each
# weather file made into its series, each draw-off profile file and the bytes
# of each input CSV, computed or read once for all the runs made here. Files are known by path, time and
# size, so that a file written anew is read anew.
_cache_lock = threading.Lock()
_cache = {}


def _cached(key, make):
    with _cache_lock:
        value = _cache.get(key)
    if value is None:
        value = make()
        with _cache_lock:
            value = _cache.setdefault(key, value)
    return value


def _file_key(path):
    try:
        info = os.stat(path)
    except OSError:
        return None  # the run reports the file as the program does
    return (os.path.abspath(path), info.st_mtime_ns, info.st_size)


def prepared_inputs(prepared, keep_input_text=False):
    """The inputs of a run from this process's cache: keywords of
    _tervalo.simulate (year, weather, draw_profile, input_text)."""
    case = prepared.case
    inputs = {}
    profile = _tervalo.draw_profile_path(case)
    if profile:
        file = _file_key(profile)
        if file is not None:  # else the run reports the file as the program does
            inputs["draw_profile"] = _cached(("draw", file), lambda: _tervalo.DrawProfile(profile))
    if case.weather_path:
        file = _file_key(case.weather_path)
        if file is None:
            inputs["weather"] = _tervalo.Weather(case)  # raises FileNotFoundError
        else:
            inputs["weather"] = _cached(("weather", file, case.weather_key()), lambda: _tervalo.Weather(case))
    elif not case.input_path:
        key = ("year", case.latitude, case.longitude, case.time_zone, case.tilt, case.azimuth)
        inputs["year"] = _cached(key, lambda: _tervalo.ReferenceYear(case))
    elif keep_input_text:
        file = _file_key(case.input_path)
        if file is not None:
            def read():
                with open(case.input_path, "rb") as stream:
                    return stream.read()
            try:
                inputs["input_text"] = _cached(("input", file), read)
            except OSError:
                pass
    return inputs


def run_spec(prepared, every, cancel=None, keep_input_text=False):
    """Runs a RunSpec; the inputs come from the process's cache."""
    inputs = prepared_inputs(prepared, keep_input_text)
    result = RunResult(_tervalo.simulate(prepared.case, every, cancel=cancel, **inputs))
    weather = inputs.get("weather")
    result.weather_warnings = list(weather.warnings) if weather is not None else []
    return result


def _every(every):
    if every is None:
        return 0
    every = _whole_number("every", every)
    if every <= 0:
        raise ValueError(f"every {every}: must be a positive number of steps")
    return every


def run(weather=None, *, params=None, steps=None, every=60, **options):
    """Runs the model as ``tervalo run`` does and returns a RunResult.

    ``weather``: None for the built-in reference year, or the path of an EPW
    or TMY3 weather file (``--weather``), run at 60 s.
    ``params``: parameter values by name (``--set``), or the path of a
    parameter file of "name = value" lines (``--params``).
    ``steps``: at most this many steps; None runs the whole input or one year.
    ``every``: steps between two rows of ``meters`` (60: hourly); None keeps
    no rows.
    Other options (``tervalo.RUN_OPTIONS``), as the program's: ``input`` (an
    input CSV of the six inputs, ``--input``) and ``input_step``; the
    building ``dwellings`` and ``occupants`` (text "8,8,6,2" or four
    numbers); the draw-off ``draw``, ``litres_per_person`` and ``seed``; the
    place ``latitude``, ``longitude``, ``tilt`` and ``azimuth``; for a
    weather file ``time_zone``, ``albedo``, ``sky``, ``cold_water`` and
    ``delta_t``.

    Errors carry the program's message: KeyError for an unknown parameter
    (with the nearest name), ValueError for a bad value or bad input data,
    FileNotFoundError for a missing file, TypeError for an unknown option.
    Parameter warnings are issued as ParameterWarning, a weather file's as
    WeatherWarning. A Ctrl-C stops the run with KeyboardInterrupt.
    """
    prepared = make_spec(weather, params, steps, **options)
    result = run_spec(prepared, _every(every))
    for message in result.weather_warnings:
        warnings.warn(message, WeatherWarning, stacklevel=2)
    for message in result.warnings:
        warnings.warn(message, ParameterWarning, stacklevel=2)
    return result
