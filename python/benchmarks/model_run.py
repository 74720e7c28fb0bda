#!/usr/bin/python3
"""Model.run on the reference year beside the C++ benchmark of the model alone.

    PYTHONPATH=build/python /usr/bin/python3 python/benchmarks/model_run.py --build build

Writes the reference year with `tervalo reference`, then times, in turn,
tervaloBench's ModelStepsOfTheReferenceYear (initialize and 525,600 steps on
inputs computed beforehand) and Model.run on the same inputs (initialize, the
check of the inputs, 525,600 steps and the (525600, 33) array of meters, once
into a new array and once into one reused through out=), alternating, and
prints the medians and their ratios to the C++ time. With --check-library it also runs the
year through libTervalo.so and compares every meter after every step bit for
bit with Model.run's.
"""

import argparse
import ctypes
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

import tervalo


def reference_year(tervalo_program):
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "year.csv"
        subprocess.run([str(tervalo_program), "reference", "--output", str(path)], check=True)
        frame = pd.read_csv(path, float_precision="round_trip")
    # C order once here, as the C++ benchmark computes its inputs beforehand.
    return np.ascontiguousarray(frame[list(tervalo.INPUT_NAMES)].to_numpy(dtype=np.float64))


def time_model_run(inputs, repetitions, reuse):
    model = tervalo.Model()
    out = np.empty((len(inputs), len(tervalo.METER_NAMES))) if reuse else None
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        model.initialize()
        model.run(inputs, out=out)
        times.append(time.perf_counter() - start)
    return times


def time_cpp_benchmark(bench_program, repetitions):
    result = subprocess.run(
        [str(bench_program), "--benchmark_filter=^ModelStepsOfTheReferenceYear(/|$)",
         f"--benchmark_repetitions={repetitions}",
         "--benchmark_format=json"],
        check=True, capture_output=True, text=True)
    runs = json.loads(result.stdout)["benchmarks"]
    return [run["real_time"] / 1000.0 for run in runs if run.get("run_type") == "iteration"]


def library_meters(library_path, inputs):
    library = ctypes.CDLL(str(library_path))
    u = (ctypes.c_double * len(tervalo.INPUT_NAMES)).in_dll(library, "Tervalo_U")
    y = (ctypes.c_double * len(tervalo.METER_NAMES)).in_dll(library, "Tervalo_Y")
    library.Tervalo_initialize()
    meters = np.empty((len(inputs), len(tervalo.METER_NAMES)))
    for row, values in enumerate(inputs.tolist()):
        u[:] = values
        library.Tervalo_step()
        meters[row] = y[:]
    return meters


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=pathlib.Path, default=pathlib.Path("build"),
                        help="the CMake build folder (default: build)")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--check-library", action="store_true",
                        help="also compare Model.run with libTervalo.so bit for bit")
    options = parser.parse_args()

    inputs = reference_year(options.build / "cli" / "tervalo")
    bench = options.build / "bench" / "tervaloBench"
    cpp, fresh, reused = [], [], []
    for _ in range(2):
        cpp += time_cpp_benchmark(bench, options.repetitions)
        fresh += time_model_run(inputs, options.repetitions, reuse=False)
        reused += time_model_run(inputs, options.repetitions, reuse=True)
    cpp_median = statistics.median(cpp)
    print(f"{'C++ ModelStepsOfTheReferenceYear':36} median {cpp_median * 1000:7.1f} ms of {len(cpp)}")
    for name, times in (("Model.run, a new array", fresh), ("Model.run, out= reused", reused)):
        median = statistics.median(times)
        print(f"{name:36} median {median * 1000:7.1f} ms of {len(times)}, "
              f"{median / cpp_median:.3f} x the C++ time")

    if options.check_library:
        model = tervalo.Model()
        ours = model.run(inputs).view(np.uint64)
        theirs = library_meters(options.build / "libTervalo.so", inputs).view(np.uint64)
        differ = np.argwhere(ours != theirs)
        if len(differ):
            row, channel = differ[0]
            print(f"Model.run and libTervalo.so differ: {len(differ)} values, first at step "
                  f"{row + 1}, {tervalo.METER_NAMES[channel]}")
            return 1
        print(f"Model.run equals libTervalo.so bit for bit: {ours.size} values over {len(inputs)} steps")
    return 0


if __name__ == "__main__":
    sys.exit(main())
