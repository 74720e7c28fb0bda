#!/usr/bin/env bash
# Builds Tervalo and runs every test: the model, the shared library loaded as
# a host loads it, the command-line host, the 32-bit Windows library under Wine
# and Tervalo.fmu, natively and under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTERVALO_BUILD_TESTS=ON -DTERVALO_BUILD_BENCH=ON -DTERVALO_BUILD_WINDOWS=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
