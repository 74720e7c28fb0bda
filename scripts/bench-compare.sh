#!/usr/bin/env bash
# Compares the speed of the working tree with that of another commit: builds
# the commit in a temporary git worktree beside this one and the working tree
# in a build directory of its own, both Release with the same options, then
# runs the two builds' benchmark in turns on one pinned core and prints each
# side's median and the ratio (commit time / working-tree time, above 1 when
# the working tree is faster).
#
#   scripts/bench-compare.sh [-c CORE] [-r ROUNDS] [-f FILTER] COMMIT
#
# CORE defaults to 2, ROUNDS (pairs of runs) to 7, FILTER (a benchmark
# regular expression) to ModelStepsOfTheReferenceYear, the model-only year.
# Both builds are removed on exit.
set -euo pipefail

core=2
rounds=7
filter='^ModelStepsOfTheReferenceYear/'
usage() { echo "usage: $0 [-c CORE] [-r ROUNDS] [-f FILTER] COMMIT" >&2; exit 1; }
while getopts "c:r:f:" option; do
    case "$option" in
        c) core="$OPTARG" ;;
        r) rounds="$OPTARG" ;;
        f) filter="$OPTARG" ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -eq 1 ]] || usage

top="$(git rev-parse --show-toplevel)"
commit="$(git -C "$top" rev-parse --verify "$1^{commit}")"
short="$(git -C "$top" rev-parse --short "$commit")"
scratch="$(mktemp -d "$(dirname "$top")/.bench-compare-$short.XXXXXX")"
baseline_tree="$scratch/tree"
cleanup() {
    git -C "$top" worktree remove --force "$baseline_tree" >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# The same options for both builds: Release (with its link-time
# optimisation), the benchmarks, nothing else.
options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVALO_BUILD_TESTS=OFF
         -DTERVALO_BUILD_WINDOWS=OFF -DTERVALO_BUILD_BENCH=ON -DTERVALO_BUILD_APP=ON)
build() {  # source directory, build directory
    echo "building $1" >&2
    cmake -S "$1" -B "$2" "${options[@]}" >"$2.log" 2>&1 &&
        cmake --build "$2" -j8 --target tervaloBench >>"$2.log" 2>&1 ||
        { echo "$0: the build of $1 failed; see $2.log" >&2; tail -20 "$2.log" >&2; exit 2; }
}
git -C "$top" worktree add --detach "$baseline_tree" "$commit" >/dev/null 2>&1
build "$baseline_tree" "$scratch/baseline"
build "$top" "$scratch/current"

# One run of one build: the benchmark's real time in ms, read from its JSON.
run() {
    taskset -c "$core" "$1/bench/tervaloBench" --benchmark_filter="$filter" \
        --benchmark_format=json 2>/dev/null |
        /usr/bin/python3 -c '
import json, sys
rows = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"]
if not rows:
    sys.exit("no benchmark matched the filter")
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
print("%.1f" % sum(b["real_time"] * scale[b["time_unit"]] for b in rows))'
}

echo "running '$filter' on core $core, $rounds rounds, $short against the working tree" >&2
baseline_times=()
current_times=()
for ((round = 1; round <= rounds; ++round)); do
    baseline_times+=("$(run "$scratch/baseline")")
    current_times+=("$(run "$scratch/current")")
    echo "round $round: $short ${baseline_times[-1]} ms, working tree ${current_times[-1]} ms" >&2
done

/usr/bin/python3 - "$short" "${baseline_times[*]}" "${current_times[*]}" <<'EOF'
import statistics, sys
short, baseline, current = sys.argv[1], sys.argv[2].split(), sys.argv[3].split()
b = statistics.median(float(t) for t in baseline)
c = statistics.median(float(t) for t in current)
print(f"{short}: {b:.1f} ms   working tree: {c:.1f} ms   ratio {b / c:.3f}")
EOF
