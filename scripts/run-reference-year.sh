#!/usr/bin/env bash
# Builds Tervalo and runs the command-line host on the built-in reference
# year, printing the annual summary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target tervalo
build/app/tervalo run "$@"
