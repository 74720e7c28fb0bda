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


# The settings of a run around the model besides its parameters: the
# keyword of tervalo.run, the field of the runner's case it sets, and its
# meaning. A setting the runner gains is one more row.
RUN_OPTIONS = {
    "dwellings": ("dwellings", "dwellings of each of the four types, as 10,10,10,10 or four numbers"),
    "occupants": ("occupants", "people in one dwelling of each type, as 1,2,3,4 or four numbers"),
    "draw": ("draw", "draw-off source: reference, tapping:M|L|XL|XXL, stochastic or a profile CSV"),
    "litres_per_person": ("litres_per_person", "water one person draws a day, l, for reference and stochastic"),
    "seed": ("seed", "seed of the tapping shifts and the stochastic draws"),
    "input_step": ("input_step", "seconds of model time each row of the weather file lasts, a multiple of 60"),
    "latitude": ("latitude", "site latitude of the reference year, degrees north"),
    "longitude": ("longitude", "site longitude of the reference year, degrees east"),
    "time_zone": ("time_zone", "hours ahead of UTC of the site's local standard time"),
    "tilt": ("tilt", "collector tilt, degrees from horizontal"),
    "azimuth": ("azimuth", "collector azimuth, degrees from south, west positive"),
}

# The settings that only the reference year uses.
_SITE_OPTIONS = ("latitude", "longitude", "time_zone", "tilt", "azimuth")


def _whole_number(name, value):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        if isinstance(value, (float, np.floating)) and float(value).is_integer():
            return int(value)
        raise TypeError(f"{name} takes a whole number, not {value!r}")
    return int(value)


def _per_type(name, value):
    """The text "N1,N2,N3,N4" of a value for each dwelling type."""
    if isinstance(value, str):
        return value
    try:
        values = list(value)
    except TypeError:
        raise TypeError(f"{name} takes four numbers or their text, as 8,8,6,2; not {value!r}") from None
    if any(isinstance(v, (str, bytes, bool)) or not isinstance(v, (int, float, np.number)) for v in values):
        raise TypeError(f"{name} takes four numbers or their text, as 8,8,6,2; not {value!r}")
    return ",".join(repr(float(v)) for v in values)


def make_case(weather=None, params=None, steps=None, **options):
    """The runner's case of a run: parameters, weather and run settings.
    Raises the errors that tervalo.run documents."""
    case = _tervalo.RunCase()
    if params is not None:
        if isinstance(params, (str, os.PathLike)):
            case.parameter_file = os.fspath(params)
        elif isinstance(params, Mapping):
            for name, value in params.items():
                if not isinstance(name, str):
                    raise KeyError(f"parameter names are text, not {name!r}")
                if isinstance(value, (str, bytes)) or not isinstance(value, (int, float, np.number)):
                    raise TypeError(f"parameter '{name}' takes a number, not {value!r}")
                case.set_parameter(name, float(value))
        else:
            raise TypeError("params is a mapping of parameter values or the path of a parameter file")
    if weather is not None:
        case.input_path = os.fspath(weather)
    if steps is not None:
        steps = _whole_number("steps", steps)
        if steps < 0:
            raise ValueError(f"steps {steps}: must not be negative")
        case.steps = steps
    for name, value in options.items():
        if name not in RUN_OPTIONS:
            suggestion = nearest_name(name, RUN_OPTIONS)
            hint = f"; did you mean '{suggestion}'?" if suggestion else ""
            raise TypeError(f"unknown run option '{name}'{hint}")
        if value is None:
            continue
        if weather is not None and name in _SITE_OPTIONS:
            raise ValueError(f"{name} sets the site of the reference year; a weather file brings its own")
        field = RUN_OPTIONS[name][0]
        if name == "input_step":
            value = _whole_number(name, value)
            if value <= 0 or value % 60 != 0:
                raise ValueError(f"input_step {value}: must be a positive multiple of 60 seconds, the model step")
            if weather is None:
                raise ValueError("input_step needs a weather file")
        elif name in ("dwellings", "occupants"):
            value = _per_type(name, value)
        elif name == "draw":
            value = os.fspath(value)
        elif name == "seed":
            value = _whole_number(name, value)
            if value < 0:
                raise ValueError(f"seed {value}: must not be negative")
        elif isinstance(value, (str, bytes)) or not isinstance(value, (int, float, np.number)):
            raise TypeError(f"{name} takes a number, not {value!r}")
        setattr(case, field, value)
    return case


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
    ax.legend(handles + more_handles, labels + more_labels, loc="upper left", fontsize="small")
    return figure


# Per process (so per Dask worker): the reference year of each site and the
# bytes of each weather file, computed or read once for all the runs made here.
_cache_lock = threading.Lock()
_reference_years = {}
_weather_texts = {}


def _site_key(case):
    return (case.latitude, case.longitude, case.time_zone, case.tilt, case.azimuth)


def shared_input(case):
    """The prepared input of `case` from this process's cache: (reference
    year, weather text), one of them None."""
    if not case.input_path:
        key = _site_key(case)
        with _cache_lock:
            year = _reference_years.get(key)
        if year is None:
            year = _tervalo.ReferenceYear(case)
            with _cache_lock:
                year = _reference_years.setdefault(key, year)
        return year, None
    path = case.input_path
    try:
        info = os.stat(path)
    except OSError:
        return None, None  # the run reports the file as the program does
    key = (os.path.abspath(path), info.st_mtime_ns, info.st_size)
    with _cache_lock:
        text = _weather_texts.get(key)
    if text is None:
        try:
            with open(path, "rb") as stream:
                text = stream.read()
        except OSError:
            return None, None
        with _cache_lock:
            text = _weather_texts.setdefault(key, text)
    return None, text


def run_case(case, every, cancel=None, shared=False):
    """Runs a case of make_case; `shared` takes its input from the process's cache."""
    year, text = shared_input(case) if shared else (None, None)
    result = RunResult(_tervalo.simulate(case, every, year=year, cancel=cancel, input_text=text))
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

    ``weather``: None for the built-in reference year, or the path of an
    input file of the model's six inputs (``tervalo run --input``; one row
    per step, or per ``input_step`` seconds).
    ``params``: parameter values by name, or the path of a parameter file of
    "name = value" lines (``--params``).
    ``steps``: at most this many steps; None runs the whole file or one year.
    ``every``: steps between two rows of ``meters`` (60: hourly); None keeps
    no rows.
    Other options (``tervalo.RUN_OPTIONS``), as the program's: the building
    ``dwellings`` and ``occupants`` (text "8,8,6,2" or four numbers), the
    draw-off ``draw``, ``litres_per_person`` and ``seed``; ``input_step``;
    for the reference year ``latitude``, ``longitude``, ``time_zone``,
    ``tilt`` and ``azimuth``.

    Errors carry the program's message: KeyError for an unknown parameter
    (with the nearest name), ValueError for a bad value or bad input data,
    FileNotFoundError for a missing file, TypeError for an unknown option.
    Parameter warnings are issued as ParameterWarning. A Ctrl-C stops the run
    with KeyboardInterrupt.
    """
    case = make_case(weather, params, steps, **options)
    result = run_case(case, _every(every))
    for message in result.warnings:
        warnings.warn(message, ParameterWarning, stacklevel=2)
    return result
