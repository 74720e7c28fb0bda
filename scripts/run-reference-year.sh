#!/usr/bin/env bash
# Builds Tervalo's command-line program and runs it on the built-in reference
# year, printing the annual summary. Installs only what building and running
# tervalo needs, so a fresh machine gets there quickly.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh --minimal
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTERVALO_BUILD_TESTS=OFF -DTERVALO_BUILD_BENCH=OFF -DTERVALO_BUILD_WINDOWS=OFF
cmake --build build --target tervalo
build/cli/tervalo run "$@"
