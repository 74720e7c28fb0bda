#!/usr/bin/env bash
# Tests of Tervalo.fmu, run by CTest from the Linux build.
#
#   fmu-test.sh unpack              the FMI host unpacks the archive and reads its description
#   fmu-test.sh exports             the exports and imports of every binary in the archive
#   fmu-test.sh wine-prefix         a 64-bit Wine prefix in the build tree, started once
#   fmu-test.sh scenario PLATFORM   the scenario through the unit against the library, bit for bit
#   fmu-test.sh checks PLATFORM     instances, states and refused calls
#   fmu-test.sh pinned PLATFORM     the pinned scenarios of tests/data/scenarios/ through the
#                                   unit, to the bits of their expected files
#   fmu-test.sh sse2                no rounding x87 instruction in the win32 binary's model code
#   fmu-test.sh readme              the README lists the variables as the tables have them
#
# PLATFORM is linux64, win32 or win64; the Windows ones run under Wine. The
# paths come from the environment that tests/fmu/CMakeLists.txt sets. A
# missing tool or binary makes the test skip (exit 77), or fail when CI is true.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine-test.sh"

unpacked=$TERVALO_FMU_UNPACKED

# The 34 functions of an FMI 2.0 co-simulation unit, sorted.
fmi2_functions="fmi2CancelStep fmi2DeSerializeFMUstate fmi2DoStep fmi2EnterInitializationMode
fmi2ExitInitializationMode fmi2FreeFMUstate fmi2FreeInstance fmi2GetBoolean fmi2GetBooleanStatus
fmi2GetDirectionalDerivative fmi2GetFMUstate fmi2GetInteger fmi2GetIntegerStatus fmi2GetReal
fmi2GetRealOutputDerivatives fmi2GetRealStatus fmi2GetStatus fmi2GetString fmi2GetStringStatus
fmi2GetTypesPlatform fmi2GetVersion fmi2Instantiate fmi2Reset fmi2SerializeFMUstate
fmi2SerializedFMUstateSize fmi2SetBoolean fmi2SetDebugLogging fmi2SetFMUstate fmi2SetInteger
fmi2SetReal fmi2SetRealInputDerivatives fmi2SetString fmi2SetupExperiment fmi2Terminate"
expected_exports=$(tr ' ' '\n' <<<"$fmi2_functions" | LC_ALL=C sort)

binary_of() {
    case "$1" in
        linux64) echo "$unpacked/binaries/linux64/Tervalo.so" ;;
        win32 | win64) echo "$unpacked/binaries/$1/Tervalo.dll" ;;
        *) fail "unknown platform $1" ;;
    esac
}

need_binary() {
    [[ -f "$unpacked/variables.txt" ]] || fail "the archive was not unpacked: run the tervaloFmuUnpack test"
    local binary
    binary=$(binary_of "$1")
    if [[ ! -f "$binary" ]]; then
        [[ "$1" == linux64 ]] && fail "Tervalo.fmu has no $1 binary"
        missing "Tervalo.fmu has no $1 binary: its cross compiler was not found when the build was configured"
    fi
}

# Wine, quiet and without any window, on the prefix of these tests.
wine_environment() {
    need_tool TERVALO_WINE wine
    need_tool TERVALO_WINE64 wine64
    need_tool TERVALO_WINEBOOT wineboot
    need_tool TERVALO_WINESERVER wineserver
    export WINEPREFIX=$TERVALO_FMU_WINEPREFIX
    export WINEARCH=win64
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
}

# Runs the FMI host of a platform: a command, then the unpacked unit and the
# platform, then files; output to a file, messages to the log.
run_host() {
    local platform=$1 output=$2 command=$3
    shift 3
    case "$platform" in
        linux64)
            "$TERVALO_FMU_HOST" "$command" "$unpacked" linux64 "$@" >"$output"
            ;;
        win32 | win64)
            wine_environment
            local host_variable="TERVALO_FMU_${platform^^}_HOST"
            local host=${!host_variable}
            [[ -f "$host" ]] || fail "$host was not built"
            local loader=$TERVALO_WINE
            [[ "$platform" == win64 ]] && loader=$TERVALO_WINE64
            [[ -f "$WINEPREFIX/system.reg" ]] || fail "no Wine prefix: run the tervaloFmuWinePrefix test"
            local files=() file
            for file in "$@"; do
                files+=("$(windows_path "$file")")
            done
            timeout 200 "$loader" "$host" "$command" "$(windows_path "$unpacked")" "$platform" "${files[@]}" \
                </dev/null >"$output"
            ;;
    esac
}

run_unpack() {
    [[ -f "$TERVALO_FMU" ]] || fail "$TERVALO_FMU was not built"
    rm -rf "$unpacked"
    mkdir -p "$unpacked"
    "$TERVALO_FMU_HOST" unpack "$TERVALO_FMU" "$unpacked" || fail "the host cannot unpack $TERVALO_FMU"
    echo "unpacked $TERVALO_FMU into $unpacked:"
    (cd "$unpacked" && find . -type f | LC_ALL=C sort)
    echo "$(grep -c '^parameter ' "$unpacked/variables.txt") parameters, $(grep -c '^input ' "$unpacked/variables.txt") inputs, $(grep -c '^output ' "$unpacked/variables.txt") outputs"
}

run_exports() {
    need_binary linux64
    need_tool TERVALO_NM nm
    local linux
    linux=$("$TERVALO_NM" -D --defined-only "$(binary_of linux64)" | awk '{ print $NF }' | LC_ALL=C sort)
    [[ "$linux" == "$expected_exports" ]] || fail "linux64 exports differ from the 34 fmi2 functions:
$(diff <(echo "$expected_exports") <(echo "$linux") || true)"
    echo "linux64: the 34 fmi2 functions and nothing else"
    local platform
    for platform in win32 win64; do
        local binary
        binary=$(binary_of "$platform")
        if [[ ! -f "$binary" ]]; then
            echo "$platform: not in the archive"
            continue
        fi
        local objdump_variable="TERVALO_OBJDUMP_${platform^^}"
        need_tool "$objdump_variable" "the $platform objdump"
        local headers
        headers=$("${!objdump_variable}" -p "$binary")
        local exports
        exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { names = 1; next } /^$/ { names = 0 }
            names { print $NF }' <<<"$headers" | LC_ALL=C sort)
        [[ "$exports" == "$expected_exports" ]] || fail "$platform exports differ from the 34 fmi2 functions:
$(diff <(echo "$expected_exports") <(echo "$exports") || true)"
        local imports
        check_system_imports "$platform" "$headers"
        echo "$platform: the 34 fmi2 functions and nothing else; imports $imports"
    done
}

run_wine_prefix() {
    wine_environment
    start_wine_prefix
}

run_scenario() {
    local platform=$1
    need_binary "$platform"
    # One reference per platform: the scenario tests run in parallel.
    local reference=$TERVALO_FMU_OUTPUT_DIR/scenario-library-for-$platform.txt
    local actual=$TERVALO_FMU_OUTPUT_DIR/scenario-$platform.txt
    "$TERVALO_REFERENCE_HOST" "$TERVALO_LINUX_LIBRARY" >"$reference.full" ||
        fail "the library's scenario host failed"
    run_host "$platform" "$actual" scenario || fail "the FMI host failed on $platform"
    # The unit's run ends before the scenario's first non-finite input,
    # which it refuses; the library's lines up to there are compared.
    local lines
    lines=$(wc -l <"$actual")
    [[ "$lines" -gt 5000 ]] || fail "only $lines lines from the FMI host"
    head -n "$lines" "$reference.full" >"$reference"
    echo "$platform unit against libTervalo.so, $lines lines (the parameters and $((lines - 1)) steps):"
    "$TERVALO_COMPARE_BITS" "$reference" "$actual" || fail "the $platform unit differs from the library"
}

# Every pinned scenario of tests/data/scenarios/ replayed through the unit
# must give the bits of its expected file, step by step. The unit refuses a
# non-finite input: a scenario with one must show that refusal and the
# host's skipping of the steps up to the next initialise, and no other.
run_pinned() {
    local platform=$1
    need_binary "$platform"
    [[ -x "${TERVALO_PIN_SCENARIOS:-}" ]] || missing "tervaloPinScenarios was not built (it needs the command-line host)"
    local flat=$TERVALO_FMU_OUTPUT_DIR/pinned-$platform
    rm -rf "$flat"
    "$TERVALO_PIN_SCENARIOS" --flat "$TERVALO_SCENARIO_DIRECTORY" "$flat" || fail "cannot write the flat scenarios"
    local actions name expected actual nonfinite count=0
    for actions in "$flat"/*.actions; do
        name=$(basename "$actions" .actions)
        expected=$TERVALO_SCENARIO_DIRECTORY/$name.expected.csv
        actual=$flat/$name-$platform.txt
        run_host "$platform" "$actual" pinned "$actions" || fail "$name: the FMI host failed on $platform"
        # A step with an input whose exponent bits are all ones: infinite or NaN.
        nonfinite=$(awk '$1 == "s" { for (i = 2; i <= NF; ++i) if ($i ~ /^[7f]ff/) { print "yes"; exit } }' "$actions")
        awk -v name="$name" -v nonfinite="${nonfinite:-no}" '
            FNR == 1 && NR == 1 { split($0, meters, ","); next }
            NR == FNR { gsub(",", " "); want[FNR - 1] = $0; rows = FNR - 1; next }
            $1 == "r" { ++refusals; skipped += $3 - $2 + 1; next }
            {
                ++compared
                if (!($1 in want)) { printf "%s: step %s is not in the expected file\n", name, $1; exit 1 }
                if ($0 != want[$1]) {
                    split(want[$1], w, " ")
                    for (i = 2; i <= NF; ++i) {
                        if ($i != w[i]) {
                            printf "%s: first difference at step %d, meter %s: 0x%s instead of 0x%s\n", name, $1, meters[i], $i, w[i]
                            exit 1
                        }
                    }
                    printf "%s: step %d malformed\n", name, $1
                    exit 1
                }
            }
            END {
                if (nonfinite == "yes" && refusals == 0) { printf "%s: no non-finite input was refused\n", name; exit 1 }
                if (nonfinite != "yes" && refusals > 0) { printf "%s: a finite input was refused\n", name; exit 1 }
                if (compared + skipped != rows) { printf "%s: %d steps compared and %d skipped, %d expected\n", name, compared, skipped, rows; exit 1 }
                printf "%s: %d steps give the pinned bits", name, compared
                if (refusals > 0) { printf "; the non-finite input refused, %d steps skipped to the next initialise", skipped }
                printf "\n"
            }
        ' "$expected" "$actual" || fail "the $platform unit differs from the pinned meters of $name"
        count=$((count + 1))
    done
    [[ $count -ge 3 ]] || fail "only $count pinned scenarios in $TERVALO_SCENARIO_DIRECTORY"
}

run_checks() {
    local platform=$1
    need_binary "$platform"
    local output=$TERVALO_FMU_OUTPUT_DIR/checks-$platform.txt
    local status=0
    run_host "$platform" "$output" checks || status=$?
    cat "$output"
    [[ $status -eq 0 ]] || fail "the checks on $platform failed (status $status)"
}

run_sse2() {
    need_binary win32
    need_tool TERVALO_OBJDUMP_WIN32 i686-w64-mingw32-objdump
    need_tool TERVALO_NM_WIN32 i686-w64-mingw32-nm
    local objects=() library
    for library in Core Solar Hydraulics Storage Model; do
        objects+=("$TERVALO_FMU_WIN32_DIR/libTervalo$library.a")
    done
    objects+=("$TERVALO_FMU_WIN32_DIR/fmu/CMakeFiles/TervaloFmu.dir/TervaloFmu.cpp.obj")
    local object
    for object in "${objects[@]}"; do
        [[ -f "$object" ]] || fail "$object of the win32 cross build is missing"
    done
    # The functions of the model and of the unit, as their objects define them.
    local functions=$TERVALO_FMU_OUTPUT_DIR/win32-unit-functions.txt
    "$TERVALO_NM_WIN32" --defined-only "${objects[@]}" 2>/dev/null |
        awk '$2 == "T" || $2 == "t" { print $3 }' | sort -u >"$functions"
    [[ -s "$functions" ]] || fail "no function symbols in the objects"
    # x87 may move doubles (a double is returned in st(0) on 32-bit x86) but
    # must not round: arithmetic, integer conversions and single or extended
    # precision loads and stores have to be SSE2.
    "$TERVALO_OBJDUMP_WIN32" -d --no-show-raw-insn "$(binary_of win32)" | awk -v list="$functions" '
        BEGIN { while ((getline name < list) > 0) { wanted[name] = 1 } }
        /^[0-9a-f]+ <.*>:$/ {
            name = $2; sub(/^</, "", name); sub(/>:$/, "", name)
            inside = (name in wanted); if (inside) { ++functions }
            next
        }
        !inside { next }
        {
            n = split($0, field, "\t"); if (n < 2) { next }
            split(field[2], word, " "); mnemonic = word[1]
            if (mnemonic ~ /^(add|sub|mul|div|sqrt|min|max)[sp]d$/) { ++sse }
            rounding = mnemonic ~ /^fi?(add|sub|subr|mul|div|divr)[lsp]?$/ ||
                mnemonic ~ /^f(sqrt|rndint|prem|prem1|scale|sin|cos|sincos|ptan|patan|yl2x|yl2xp1|2xm1)$/ ||
                mnemonic ~ /^fi(ld|st|stp|sttp)[lsq]?$/ || mnemonic ~ /^f(ld|st|stp)[st]$/
            if (rounding) { ++forbidden; printf "rounding x87 instruction in %s: %s\n", name, field[2] }
        }
        END {
            printf "%d functions of the model and the unit: %d SSE2 double arithmetic instructions, %d rounding x87 instructions\n", functions, sse, forbidden
            if (functions < 20 || sse < 100 || forbidden > 0) { exit 1 }
        }' || fail "the win32 binary does not do all its arithmetic in SSE2"
}

run_readme() {
    [[ -f "$TERVALO_FMU_VARIABLES_TABLE" ]] || fail "$TERVALO_FMU_VARIABLES_TABLE was not built"
    local listed
    listed=$(awk '/^<!-- fmu-variables end -->$/ { inside = 0 } inside { print }
        /^<!-- fmu-variables begin -->$/ { inside = 1 }' "$TERVALO_README")
    [[ -n "$listed" ]] || fail "$TERVALO_README has no list of the unit's variables between the fmu-variables markers"
    diff -u "$TERVALO_FMU_VARIABLES_TABLE" <(echo "$listed") ||
        fail "the README's list of the variables is out of date: copy $TERVALO_FMU_VARIABLES_TABLE between the markers"
    echo "the README lists the $(($(wc -l <"$TERVALO_FMU_VARIABLES_TABLE") - 2)) variables as the tables have them"
}

case "${1:-}" in
    unpack) run_unpack ;;
    exports) run_exports ;;
    wine-prefix) run_wine_prefix ;;
    scenario) run_scenario "${2:?platform}" ;;
    checks) run_checks "${2:?platform}" ;;
    pinned) run_pinned "${2:?platform}" ;;
    readme) run_readme ;;
    sse2) run_sse2 ;;
    *) fail "usage: fmu-test.sh unpack | exports | wine-prefix | scenario PLATFORM | checks PLATFORM | pinned PLATFORM | sse2 | readme" ;;
esac
