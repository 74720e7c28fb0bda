#!/usr/bin/env bash
# Compares the speed of the working tree with that of other commits: builds
# each commit in a temporary git worktree beside this one and the working
# tree in a build directory of its own, all Release with the same options,
# then runs the builds' benchmark in turns on one pinned core (every round
# runs each build once, in the order given, the working tree last) and
# prints each build's median and its ratio to the working tree (commit time
# / working-tree time, above 1 when the working tree is faster).
#
#   scripts/bench-compare.sh [-c CORE] [-r ROUNDS] [-f FILTER] COMMIT [COMMIT ...]
#
# CORE defaults to 2, ROUNDS to 7, FILTER (a benchmark regular expression)
# to ModelStepsOfTheReferenceYear, the model-only year; with a filter that
# matches several benchmarks, a run's time is their sum. All builds are
# removed on exit.
set -euo pipefail

core=2
rounds=7
filter='^ModelStepsOfTheReferenceYear/'
usage() { echo "usage: $0 [-c CORE] [-r ROUNDS] [-f FILTER] COMMIT [COMMIT ...]" >&2; exit 1; }
while getopts "c:r:f:" option; do
    case "$option" in
        c) core="$OPTARG" ;;
        r) rounds="$OPTARG" ;;
        f) filter="$OPTARG" ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -ge 1 ]] || usage

top="$(git rev-parse --show-toplevel)"
scratch="$(mktemp -d "$(dirname "$top")/.bench-compare.XXXXXX")"
trees=()
cleanup() {
    for tree in "${trees[@]}"; do
        git -C "$top" worktree remove --force "$tree" >/dev/null 2>&1 || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

# The same options for every build: Release (with its link-time
# optimisation), the benchmarks, nothing else.
options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DTERVALO_BUILD_TESTS=OFF
         -DTERVALO_BUILD_WINDOWS=OFF -DTERVALO_BUILD_BENCH=ON -DTERVALO_BUILD_APP=ON)
build() {  # source directory, build directory
    echo "building $1" >&2
    cmake -S "$1" -B "$2" "${options[@]}" >"$2.log" 2>&1 &&
        cmake --build "$2" -j8 --target tervaloBench >>"$2.log" 2>&1 ||
        { echo "$0: the build of $1 failed; see $2.log" >&2; tail -20 "$2.log" >&2; exit 2; }
}

names=()
builds=()
for commit in "$@"; do
    full="$(git -C "$top" rev-parse --verify "$commit^{commit}")"
    short="$(git -C "$top" rev-parse --short "$full")"
    tree="$scratch/tree-$short"
    git -C "$top" worktree add --detach "$tree" "$full" >/dev/null 2>&1
    trees+=("$tree")
    build "$tree" "$scratch/build-$short"
    names+=("$short")
    builds+=("$scratch/build-$short")
done
build "$top" "$scratch/current"
names+=("working-tree")
builds+=("$scratch/current")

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

echo "running '$filter' on core $core, $rounds rounds of ${names[*]}" >&2
times=()  # one line per build, its times in round order
for ((i = 0; i < ${#builds[@]}; ++i)); do times+=(""); done
for ((round = 1; round <= rounds; ++round)); do
    line="round $round:"
    for ((i = 0; i < ${#builds[@]}; ++i)); do
        t="$(run "${builds[$i]}")"
        times[$i]="${times[$i]} $t"
        line="$line ${names[$i]} $t ms,"
    done
    echo "${line%,}" >&2
done

args=()
for ((i = 0; i < ${#builds[@]}; ++i)); do args+=("${names[$i]}" "${times[$i]}"); done
/usr/bin/python3 - "${args[@]}" <<'EOF'
import statistics, sys
pairs = list(zip(sys.argv[1::2], sys.argv[2::2]))
medians = [(name, statistics.median(float(t) for t in times.split())) for name, times in pairs]
current = medians[-1][1]
for name, median in medians:
    print(f"{name}: {median:.1f} ms   ratio to the working tree {median / current:.3f}")
EOF
