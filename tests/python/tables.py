"""Shared by the run and sweep tests: the sample weather files and the
comparison of results tables to the bit."""

import io
import os

import numpy as np
import pandas as pd

DATA = os.path.join(os.path.dirname(__file__), "..", "data")
EPW = os.path.join(DATA, "USA_IL_Chicago-OHare.Intl.AP.725300_TMY3.epw")
TMY3 = os.path.join(DATA, "723170TYA.CSV")


def read_results(text):
    """A results table of `tervalo sweep`, every number the double it was written from."""
    return pd.read_csv(io.StringIO(text), float_precision="round_trip", keep_default_na=False,
                       na_values=[""], dtype={"name": str})


def assert_same_table(actual, expected):
    """Same columns in the same order, the same text, and numbers with the same bits."""
    assert list(actual.columns) == list(expected.columns)
    assert len(actual) == len(expected)
    for name in expected.columns:
        a, e = actual[name].to_numpy(), expected[name].to_numpy()
        if a.dtype.kind == "f" or e.dtype.kind == "f":
            a, e = a.astype(np.float64), e.astype(np.float64)
            assert np.array_equal(a.view(np.uint64), e.view(np.uint64)), name
        else:
            assert list(a) == list(e), name
