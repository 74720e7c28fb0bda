"""Sweeps: one run per variant of a base case, as ``tervalo sweep`` makes
them, on this machine's cores or on a Dask cluster.

    results = tervalo.sweep([{"collectorArea": a} for a in (40, 60, 80)],
                            base={"steps": 30 * 1440})
    results[["collectorArea", "solarFraction"]]

The results table has the columns of ``tervalo sweep --output`` (variant,
name, the variants' columns, steps, the indicators, the plant's figures and
the 33 meters' totals) and the same figures, bit for bit.
"""

from collections.abc import Mapping
import io
import math
import os
import warnings

import numpy as np

from . import _tervalo
from .run import Cancelled, ParameterWarning, RunSpec, WeatherWarning, make_spec, prepared_inputs

SOURCE_NAME = "variants"  # how messages name the table: "variant 'v3' (variants line 3)"


class SweepError(Exception):
    """Variants that failed, each named with its reason, after every other
    variant has run. ``results`` holds the rows of the variants that
    succeeded, in variant order; ``failures`` maps each failed variant's
    name to its message."""

    def __init__(self, failures, results):
        self.failures = dict(failures)
        self.results = results
        shown = "; ".join(self.failures.values())
        count = len(self.failures)
        super().__init__(f"{count} variant{'s' if count != 1 else ''} failed: {shown}")


def _text(name, value):
    """A table field as the runner reads it: numbers in their shortest exact
    form, text as it is, None or NaN empty (the base case's value)."""
    if value is None:
        return ""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"column '{name}' takes numbers or text, not {value!r}")
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    if isinstance(value, (float, np.floating)):
        value = float(value)
        if math.isnan(value):
            return ""
        # A whole number in a column that pandas made float (by a blank): as
        # a whole number, which reads back to the same double.
        return str(int(value)) if value.is_integer() and abs(value) < 2.0**53 else repr(value)
    if isinstance(value, os.PathLike):
        return os.fspath(value)
    if isinstance(value, str):
        return value
    if isinstance(value, (list, tuple)):
        return ",".join(_text(name, v) for v in value)
    raise TypeError(f"column '{name}' takes numbers or text, not {value!r}")


def variant_table(variants):
    """(header, rows of text, index) of a DataFrame or a list of mappings;
    the index is the DataFrame's, or None."""
    columns = getattr(variants, "columns", None)
    if columns is not None:
        header = [str(c) for c in columns]
        rows = [[_text(n, v) for n, v in zip(header, row)] for row in variants.itertuples(index=False, name=None)]
        return header, rows, variants.index
    if isinstance(variants, (str, bytes, Mapping)) or not hasattr(variants, "__iter__"):
        raise TypeError("variants are a DataFrame or a list of mappings, one per variant")
    variants = list(variants)
    header = []
    for variant in variants:
        if not isinstance(variant, Mapping):
            raise TypeError(f"a variant is a mapping of settings by name, not {variant!r}")
        for name in variant:
            if not isinstance(name, str):
                raise KeyError(f"setting names are text, not {name!r}")
            if name not in header:
                header.append(name)
    rows = [[_text(n, variant.get(n)) for n in header] for variant in variants]
    return header, rows, None


def _read_table(text, index=None):
    import pandas as pd

    frame = pd.read_csv(io.StringIO(text), float_precision="round_trip", keep_default_na=False,
                        na_values=[""], dtype={"name": str})
    if index is not None and len(index) == len(frame):
        frame.index = index
    return frame


def _base_spec(base):
    base = dict(base or {})
    return make_spec(base.pop("weather", None), **base)


def _failure(plan, number, error):
    """A variant's failure as the table of failures names it."""
    message = str(error.args[0]) if error.args else str(error)
    if not message.startswith("variant '"):
        message = f"{plan.describe(number)}: {message}"
    return message


def run_variants(plan, prepared, numbers, cancel=None):
    """Runs the variants `numbers` over `prepared`, each over the inputs this
    process keeps, four at a time side by side as the runner's sweep steps
    them (the same figures as each alone). Returns (number, row, warnings,
    weather warnings, error) for each: a variant that fails gives its
    message, and the others run. A set `cancel` raises Cancelled, a Ctrl-C
    KeyboardInterrupt, looked for between two groups of four."""
    outcomes = [None] * len(numbers)
    runnable = []  # (place, number, case, inputs) of the variants prepared
    for place, number in enumerate(numbers):
        try:
            variant = RunSpec(plan.apply(number, prepared.case))
            inputs = prepared_inputs(variant, keep_input_text=True)
        except (KeyboardInterrupt, Cancelled):
            raise
        except Exception as error:  # the variant's own failure, named by its message
            outcomes[place] = (number, None, [], [], _failure(plan, number, error))
            continue
        runnable.append((place, number, variant.case, inputs))
    ran = _tervalo.run_variants(plan, [r[1] for r in runnable], [r[2] for r in runnable], [r[3] for r in runnable],
                                cancel=cancel)
    for (place, number, _, inputs), (row, told, error) in zip(runnable, ran):
        weather = inputs.get("weather")
        weather_told = list(weather.warnings) if weather is not None and error is None else []
        outcomes[place] = (number, row, list(told), weather_told, error)
    return outcomes


def cluster_chunk(numbers, table):
    """A Dask task: the variants `numbers` of the scattered `table` (header,
    rows, base), run on this worker. Weather, reference years and input files
    come from the worker process's cache, so each is read once per worker."""
    header, rows, base = table
    plan = _tervalo.VariantPlan(header, rows, SOURCE_NAME)
    return run_variants(plan, _base_spec(base), numbers)


def _sweep_with_runner(plan, prepared, jobs, index):
    outcome = _tervalo.sweep(plan, prepared.case, jobs)
    for message in outcome["warnings"]:
        warnings.warn(message, ParameterWarning, stacklevel=3)
    if outcome["failure"] is not None:
        kind, message = outcome["failure"]
        if outcome["done"] == 0 and kind in ("badInput", "fileFailure"):
            # Refused before anything ran: a bad input of the base or a variant.
            if kind == "fileFailure":
                raise (FileNotFoundError if "No such file" in message else OSError)(message)
            raise ValueError(message)
        name = message.split("'")[1] if message.startswith("variant '") else "?"
        raise SweepError({name: message}, _read_table(outcome["table"] or plan.header()))
    return _read_table(outcome["table"], index)


def _gather(plan, outcomes, index):
    """The results table in variant order, or SweepError naming every failure."""
    rows, failures, told, weather_told = [], {}, [], []
    for number, row, messages, weather_messages, error in sorted(outcomes, key=lambda outcome: outcome[0]):
        if error is not None:
            failures[plan.describe(number).split("'")[1]] = error
        else:
            rows.append(row)
        told.extend(m for m in messages if m not in told)
        weather_told.extend(m for m in weather_messages if m not in weather_told)
    for message in weather_told:
        warnings.warn(message, WeatherWarning, stacklevel=3)
    for message in told:
        warnings.warn(message, ParameterWarning, stacklevel=3)
    if failures:
        raise SweepError(failures, _read_table(plan.header() + "".join(rows)))
    return _read_table(plan.header() + "".join(rows), index)


def _sweep_on_cluster(client, header, rows, base, plan, chunk_size, index):
    from distributed import as_completed

    size = plan.size
    if chunk_size is None:
        workers = max(1, len(client.scheduler_info().get("workers", {})))
        chunk_size = max(1, math.ceil(size / (4 * workers)))
    numbers = list(range(1, size + 1))
    chunks = [numbers[i:i + chunk_size] for i in range(0, size, chunk_size)]
    [table] = client.scatter([(header, rows, dict(base or {}))], broadcast=True, hash=False)
    futures = client.map(cluster_chunk, chunks, table=table, pure=False, retries=1)
    chunk_of = dict(zip(futures, chunks))
    outcomes = []
    try:
        for future in as_completed(futures):
            try:
                outcomes.extend(future.result())
            except Exception as error:  # the task itself failed: every variant of it says why
                reason = f"{type(error).__name__}: {error}"
                outcomes.extend((n, None, [], [], f"{plan.describe(n)}: {reason}") for n in chunk_of[future])
    except BaseException:
        client.cancel(futures)
        raise
    finally:
        client.cancel(table)
    return _gather(plan, outcomes, index)


def sweep(variants, base=None, *, client=None, jobs=None, chunk_size=None):
    """Runs every variant of a base case and returns a DataFrame of results,
    one row per variant in variant order.

    ``variants``: a DataFrame, or a list of mappings, with a column per
    setting: a parameter by name, or a setting of ``tervalo sweep``'s
    variants table (input, inputStep, latitude, longitude, tilt, azimuth,
    weather, sky, albedo, dwellings, occupants, draw, litresPerPerson,
    seed), and optionally
    ``name``. An empty field (None, NaN) keeps the base case's value.
    ``base``: the keywords of tervalo.run that every variant starts from
    (params, steps, weather and the run options).
    ``client``: a ``dask.distributed.Client``; the variants then run in
    chunks on its workers (``chunk_size`` variants each; by default about
    four chunks per worker), each worker reading every weather file and
    computing every reference year once, and stepping a chunk's variants
    four at a time side by side. Without it they run on this machine,
    ``jobs`` threads (default: one per core), through the runner's own
    sweep, as ``tervalo sweep`` runs them: four variants stepped together on
    each thread.

    The columns are those of ``tervalo sweep --output``; the index is the
    variants DataFrame's. A bad variant value raises ValueError (KeyError for
    an unknown setting) before anything runs. Variants that fail while
    running raise SweepError once the others are done: it names each failed
    variant and why, and holds the results of the others. A Ctrl-C stops the
    sweep with KeyboardInterrupt.
    """
    header, rows, index = variant_table(variants)
    if not rows:
        raise ValueError("no variant to run")
    prepared = _base_spec(base)
    plan = _tervalo.VariantPlan(header, rows, SOURCE_NAME)
    plan.validate(prepared.case)
    if jobs is not None and (isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1):
        raise ValueError(f"jobs {jobs!r}: must be a positive number of threads")
    if chunk_size is not None and (isinstance(chunk_size, bool) or not isinstance(chunk_size, int) or chunk_size < 1):
        raise ValueError(f"chunk_size {chunk_size!r}: must be a positive number of variants")
    if client is not None:
        return _sweep_on_cluster(client, header, rows, base, plan, chunk_size, index)
    return _sweep_with_runner(plan, prepared, jobs or 0, index)
