#!/usr/bin/env bash
# Writes the expected meters of the pinned scenarios in tests/data/scenarios/
# afresh from the current model. Run it only when a change is meant to move
# the numbers, look at the diff, and say in the commit why they moved.
#
#   scripts/regenerate-scenarios.sh [--scenarios] [BUILD_DIR]
#
# --scenarios also rewrites the scenario files from the case table in
# tests/support/PinScenarios.cpp (after adding or changing a case).
# BUILD_DIR defaults to build; it is configured when it does not exist yet.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=()
if [[ "${1:-}" == "--scenarios" ]]; then
    mode=(--scenarios)
    shift
fi
build="${1:-build}"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j8 --target tervaloPinScenarios
"$build/tests/tervaloPinScenarios" "${mode[@]}" tests/data/scenarios
git status --short tests/data/scenarios 2>/dev/null || true
