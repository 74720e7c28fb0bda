"""The pinned whole-run scenarios of tests/data/scenarios, read as the C++
tests read them, and a bit-for-bit comparison of meters."""

import pathlib

import numpy as np
import pytest

import tervalo

SCENARIO_DIRECTORY = pathlib.Path(__file__).resolve().parent.parent / "data" / "scenarios"


class Scenario:
    """A scenario as runs of steps: ``segments`` is a list of actions, each
    ("initialize",), ("set", name, value) or ("steps", inputs) with inputs an
    (n, 6) array; ``expected`` holds the meters' bit patterns after every step."""

    def __init__(self, name):
        self.name = name
        self.segments = []
        lines = (SCENARIO_DIRECTORY / f"{name}.scenario.csv").read_text().splitlines()
        header = None
        pending = []
        for text in lines:
            if not text or text.startswith("#"):
                continue
            fields = text.split(",")
            if header is None:
                header = fields
                assert tuple(header[1:]) == tervalo.INPUT_NAMES
                continue
            if fields[0] == "step":
                pending.append([float(v) for v in fields[1:]])
                continue
            self._flush(pending)
            if fields[0] == "initialize":
                self.segments.append(("initialize",))
            else:
                self.segments.append(("set", fields[1], float(fields[2])))
        self._flush(pending)

        rows = (SCENARIO_DIRECTORY / f"{name}.expected.csv").read_text().splitlines()
        assert tuple(rows[0].split(",")[1:]) == tervalo.METER_NAMES
        self.expected = np.array([[int(v, 16) for v in row.split(",")[1:]] for row in rows[1:]],
                                 dtype=np.uint64)

    def _flush(self, pending):
        if pending:
            self.segments.append(("steps", np.array(pending, dtype=np.float64)))
            pending.clear()

    @classmethod
    def load(cls, name):
        if name not in _loaded:
            _loaded[name] = cls(name)
        return _loaded[name]


_loaded = {}


def assert_same_bits(actual, expected, first_step=0):
    """Every meter of every step equal to the bit; the message names the first
    step and meter that differ, with both values."""
    bits = np.ascontiguousarray(actual, dtype=np.float64).view(np.uint64)
    assert bits.shape == expected.shape
    differ = np.argwhere(bits != expected)
    if len(differ):
        row, channel = differ[0]
        got = float(np.uint64(bits[row, channel]).view(np.float64))
        want = float(np.uint64(expected[row, channel]).view(np.float64))
        pytest.fail(f"step {first_step + row + 1}, meter {tervalo.METER_NAMES[channel]}: "
                    f"{got.hex()} ({int(bits[row, channel]):016x}), expected "
                    f"{want.hex()} ({int(expected[row, channel]):016x}); "
                    f"{len(differ)} values differ")
