"""Tervalo: a fixed-step (60 s) model of a residential building's solar
hot-water plant, from Python.

    import tervalo
    model = tervalo.Model()
    model.parameters["collectorArea"] = 80.0
    meters = model.run(inputs)  # (n, 6) float64 inputs -> (n, 33) meters

    result = tervalo.run(params={"collectorArea": 80.0})  # as `tervalo run`
    result.summary["indicators"], result.meters, result.monthly

    results = tervalo.sweep([{"collectorArea": a} for a in (40, 60, 80)])  # as `tervalo sweep`

The tables of the model: ``PARAMETERS`` (name, unit, default, meaning),
``INPUTS`` and ``METERS`` (name, unit, meaning), and their names alone in
``PARAMETER_NAMES``, ``INPUT_NAMES`` and ``METER_NAMES``.
"""

from .model import (
    INPUT_NAMES,
    INPUTS,
    METER_NAMES,
    METERS,
    PARAMETER_NAMES,
    PARAMETERS,
    Meters,
    Model,
    Parameter,
    Parameters,
    Quantity,
)
from .run import RUN_OPTIONS, ParameterWarning, RunResult, WeatherWarning, run
from .sweep import SweepError, sweep

__version__ = "0.1.0"

__all__ = [
    "INPUT_NAMES",
    "INPUTS",
    "METER_NAMES",
    "METERS",
    "PARAMETER_NAMES",
    "PARAMETERS",
    "Meters",
    "Model",
    "Parameter",
    "Parameters",
    "Quantity",
    "RUN_OPTIONS",
    "ParameterWarning",
    "RunResult",
    "SweepError",
    "WeatherWarning",
    "run",
    "sweep",
]
