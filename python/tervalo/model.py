"""One installation model with records of its own.

    model = tervalo.Model()
    model.parameters["collectorArea"] = 80.0
    meters = model.run(inputs)          # (n, 6) inputs -> (n, 33) meters

A Model starts initialised, with every parameter at its default. Any number of
models may exist side by side, each driven by one thread at a time; run()
works without the GIL, so threads run their models in parallel.
"""

from collections import namedtuple
from collections.abc import Mapping, MutableMapping
import math

import numpy as np

from . import _tervalo
from ._names import nearest_name, unknown_name_message

Parameter = namedtuple("Parameter", "name unit default meaning")
Quantity = namedtuple("Quantity", "name unit meaning")

# The model's own tables, in record order: the parameters with their
# defaults, the six inputs and the 33 meters in channel order.
PARAMETERS = tuple(Parameter(*row) for row in _tervalo.parameter_table)
INPUTS = tuple(Quantity(*row) for row in _tervalo.input_table)
METERS = tuple(Quantity(*row) for row in _tervalo.meter_table)

PARAMETER_NAMES = tuple(p.name for p in PARAMETERS)
INPUT_NAMES = tuple(q.name for q in INPUTS)
METER_NAMES = tuple(q.name for q in METERS)

_PARAMETER_INDEX = {name: i for i, name in enumerate(PARAMETER_NAMES)}
_METER_INDEX = {name: i for i, name in enumerate(METER_NAMES)}


def _index(table, kind, name):
    try:
        return table[name]
    except (KeyError, TypeError):
        raise KeyError(unknown_name_message(kind, name, table)) from None


def _describe(name, value, unit, meaning, default=None):
    text = f"{name} = {value!r} {unit}"
    if default is not None and not (value == default or (math.isnan(value) and math.isnan(default))):
        text += f" (default {default!r})"
    return f"{text}: {meaning}"


class Parameters(MutableMapping):
    """The model's parameters by name, read and written in place.

    A change acts from the next step on. Names are the record's field names
    (``tervalo.PARAMETER_NAMES``); an unknown name raises KeyError with the
    nearest known one.
    """

    def __init__(self, model):
        self._model = model

    def __getitem__(self, name):
        return self._model.parameter(_index(_PARAMETER_INDEX, "parameter", name))

    def __setitem__(self, name, value):
        index = _index(_PARAMETER_INDEX, "parameter", name)
        if isinstance(value, (str, bytes)):
            raise TypeError(f"parameter '{name}' takes a number, not {type(value).__name__}")
        self._model.set_parameter(index, float(value))

    def __delitem__(self, name):
        raise TypeError("a parameter cannot be removed; reset(name) restores its default")

    def __iter__(self):
        return iter(PARAMETER_NAMES)

    def __len__(self):
        return len(PARAMETER_NAMES)

    def __contains__(self, name):
        return name in _PARAMETER_INDEX

    def reset(self, name=None):
        """Restores the default of one parameter, or of all of them."""
        names = PARAMETER_NAMES if name is None else (name,)
        for each in names:
            self[each] = PARAMETERS[_index(_PARAMETER_INDEX, "parameter", each)].default

    def default(self, name):
        return PARAMETERS[_index(_PARAMETER_INDEX, "parameter", name)].default

    def unit(self, name):
        return PARAMETERS[_index(_PARAMETER_INDEX, "parameter", name)].unit

    def meaning(self, name):
        return PARAMETERS[_index(_PARAMETER_INDEX, "parameter", name)].meaning

    def describe(self, name=None):
        """One line per parameter (or for the one named): value, unit, the
        default where the value differs from it, and the meaning."""
        names = PARAMETER_NAMES if name is None else (name,)
        lines = []
        for each in names:
            info = PARAMETERS[_index(_PARAMETER_INDEX, "parameter", each)]
            lines.append(_describe(info.name, self[each], info.unit, info.meaning, info.default))
        return "\n".join(lines)

    def __repr__(self):
        return f"<tervalo parameters: {len(self)} values>"


class Meters(Mapping):
    """The 33 cumulative meters by name, as the model holds them now.

    After step n they hold the energies of steps 1 to n-1, in kWh
    (``irradiationPerArea`` in kWh/m2). Read only.
    """

    def __init__(self, model):
        self._model = model

    def __getitem__(self, name):
        return float(self._model.meters()[_index(_METER_INDEX, "meter", name)])

    def __iter__(self):
        return iter(METER_NAMES)

    def __len__(self):
        return len(METER_NAMES)

    def __contains__(self, name):
        return name in _METER_INDEX

    def array(self):
        """The 33 meters in channel order, as a new float64 array."""
        return self._model.meters()

    def unit(self, name):
        return METERS[_index(_METER_INDEX, "meter", name)].unit

    def meaning(self, name):
        return METERS[_index(_METER_INDEX, "meter", name)].meaning

    def describe(self, name=None):
        names = METER_NAMES if name is None else (name,)
        values = self._model.meters()
        lines = []
        for each in names:
            index = _index(_METER_INDEX, "meter", each)
            info = METERS[index]
            lines.append(_describe(info.name, float(values[index]), info.unit, info.meaning))
        return "\n".join(lines)

    def __repr__(self):
        return "<tervalo meters: " + ", ".join(f"{n}={v!r}" for n, v in zip(METER_NAMES, self._model.meters())) + ">"


def _step_inputs(inputs):
    """The six inputs of one step, in record order, from a mapping by name or
    a sequence of six numbers."""
    if isinstance(inputs, Mapping):
        for name in inputs:
            if name not in INPUT_NAMES:
                raise KeyError(unknown_name_message("input", name, INPUT_NAMES))
        missing = [name for name in INPUT_NAMES if name not in inputs]
        if missing:
            raise KeyError("missing input " + ", ".join(f"'{name}'" for name in missing))
        return [float(inputs[name]) for name in INPUT_NAMES]
    if isinstance(inputs, (str, bytes)):
        raise TypeError("inputs are a mapping by input name or a sequence of six numbers")
    values = np.asarray(inputs, dtype=np.float64)
    if values.shape != (len(INPUT_NAMES),):
        raise ValueError(
            f"a step takes {len(INPUT_NAMES)} inputs ({', '.join(INPUT_NAMES)}); got shape {values.shape}")
    return values.tolist()


def _run_inputs(inputs):
    """An (n, 6) C-ordered float64 array of inputs. A table with named columns
    (a pandas DataFrame) gives the six by input name, in any order; its other
    columns, such as a time, are left aside."""
    columns = getattr(inputs, "columns", None)
    if columns is not None:
        names = [str(c) for c in columns]
        for name in INPUT_NAMES:
            if name not in names:
                message = f"missing input column '{name}'"
                others = [n for n in names if n not in INPUT_NAMES]
                suggestion = nearest_name(name, others)
                if suggestion is not None:
                    message += f"; is it '{suggestion}'?"
                raise KeyError(message)
        inputs = inputs[list(INPUT_NAMES)].to_numpy(dtype=np.float64)
    values = np.ascontiguousarray(inputs, dtype=np.float64)
    if values.ndim != 2 or values.shape[1] != len(INPUT_NAMES):
        raise ValueError(
            f"inputs must have shape (n, {len(INPUT_NAMES)}), one column per input "
            f"({', '.join(INPUT_NAMES)}); got shape {values.shape}")
    return values


class Model:
    """The installation model with its own parameters, inputs, meters and state.

    ``parameters``: optional mapping of parameter values to set at once.
    """

    def __init__(self, parameters=None):
        self._model = _tervalo.Model()
        self._parameters = Parameters(self._model)
        self._meters = Meters(self._model)
        if parameters is not None:
            self._parameters.update(parameters)

    @property
    def parameters(self):
        """The parameters by name (a mutable mapping); changes act from the next step."""
        return self._parameters

    @property
    def meters(self):
        """The 33 cumulative meters by name (a read-only mapping, always current)."""
        return self._meters

    @property
    def steps(self):
        """Steps taken since the run began."""
        return self._model.steps

    def initialize(self):
        """Starts a new run: inputs, meters and state to their initial values.
        The parameters keep their values."""
        self._model.initialize()

    def step(self, inputs):
        """Advances the model by one step of 60 s.

        ``inputs``: a mapping by input name, or a sequence of the six inputs in
        record order (``tervalo.INPUT_NAMES``). A non-finite input raises
        ValueError naming the step and the input, and the model does not step.
        """
        self._model.step(_step_inputs(inputs))

    def run(self, inputs, *, out=None, check_every=_tervalo.default_check_every):
        """Takes one step per row of ``inputs`` and returns the meters after each.

        ``inputs``: an (n, 6) array, one column per input in record order, or a
        DataFrame with the six input names as columns. Returns an (n, 33)
        float64 array, one column per meter (``tervalo.METER_NAMES``).

        A wrong shape, or a non-finite input anywhere, raises ValueError before
        the first step; the message names the step and the input. ``out``, an
        (n, 33) C-ordered float64 array, receives the meters in place of a new
        array and is returned. The run
        continues from the model's current state; call initialize() first for a
        fresh one. A Ctrl-C stops it within ``check_every`` steps with
        KeyboardInterrupt and leaves the model after the last step it took.
        """
        values = _run_inputs(inputs)
        if out is not None and np.may_share_memory(values, out):
            raise ValueError("out must not share memory with the inputs")
        return self._model.run(values, check_every, out)

    def __repr__(self):
        return f"<tervalo.Model after {self.steps} steps>"
