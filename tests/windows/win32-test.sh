#!/usr/bin/env bash
# Tests of the 32-bit Windows library, run by CTest from the Linux build.
#
#   win32-test.sh build         the nested cross build builds and is complete
#   win32-test.sh exports       the export table, the import library and the imports
#   win32-test.sh sse2          no rounding x87 instruction in the model's code
#   win32-test.sh wine-prefix   a Wine prefix in the build tree, started once
#   win32-test.sh math-probe    log, sin and cos of the Windows runtime against glibc
#   win32-test.sh scenario      the scenario host under Wine against the Linux library
#   win32-test.sh pinned-scenarios  the scenario host under Wine against the pinned
#                               whole runs of tests/data/scenarios/
#
# The paths come from the environment that tests/windows/CMakeLists.txt sets.
# A missing tool makes the test skip (exit 77), or fail when CI is true.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/wine-test.sh"

dll=${TERVALO_WIN32_DIR}/Tervalo_win32.dll
import_library=${TERVALO_WIN32_DIR}/libTervalo_win32.dll.a
model_libraries=(
    "${TERVALO_WIN32_DIR}/libTervaloCore.a"
    "${TERVALO_WIN32_DIR}/libTervaloSolar.a"
    "${TERVALO_WIN32_DIR}/libTervaloHydraulics.a"
    "${TERVALO_WIN32_DIR}/libTervaloStorage.a"
    "${TERVALO_WIN32_DIR}/libTervaloModel.a"
)
exports_object=${TERVALO_WIN32_DIR}/capi/CMakeFiles/Tervalo.dir/TervaloExports.cpp.obj

need_win32_configured() {
    if [[ ! -f "${TERVALO_WIN32_DIR}/CMakeCache.txt" ]]; then
        missing "no cross build in ${TERVALO_WIN32_DIR}: i686-w64-mingw32-g++ was not found when the build was configured"
    fi
}

need_win32_build() {
    need_win32_configured
    local file
    for file in "$dll" "$import_library" "${model_libraries[@]}" "$exports_object" \
        "${TERVALO_WIN32_DIR}/tervaloScenarioHost.exe" "${TERVALO_WIN32_DIR}/tervaloMathProbe.exe"; do
        [[ -f "$file" ]] || fail "$file was not built"
    done
}

# Wine, quiet and without any window or installer prompt, on its own prefix.
wine_environment() {
    need_tool TERVALO_WINE wine
    need_tool TERVALO_WINEBOOT wineboot
    need_tool TERVALO_WINESERVER wineserver
    export WINEPREFIX=$TERVALO_WINEPREFIX
    export WINEARCH=win32
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
}

run_build() {
    need_win32_configured
    cmake --build "$TERVALO_WIN32_DIR" || fail "the cross build failed"
    need_win32_build
    echo "cross build complete: $dll"
}

run_exports() {
    need_win32_build
    need_tool TERVALO_MINGW_OBJDUMP i686-w64-mingw32-objdump
    need_tool TERVALO_MINGW_NM i686-w64-mingw32-nm
    local headers
    headers=$("$TERVALO_MINGW_OBJDUMP" -p -h "$dll")

    grep -q 'file format pei-i386' <<<"$headers" || fail "not a 32-bit x86 PE image"
    grep -Eq '^Name[[:space:]]+[0-9a-f]+ Tervalo_win32\.dll$' <<<"$headers" ||
        fail "the export directory does not name Tervalo_win32.dll"

    # Every export as "ordinal name section-flags", from the name table, the
    # address table and the section headers.
    local table
    table=$(awk '
        function hex(text,    i, value) {
            value = 0; text = tolower(text)
            for (i = 1; i <= length(text); ++i) { value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1 }
            return value
        }
        /^ImageBase/ { imageBase = hex($2) }
        /^Ordinal Base/ { base = $3 }
        /^Export Address Table -- / { part = "addresses"; next }
        /^\[Ordinal\/Name Pointer\] Table/ { part = "names"; next }
        /^$/ { part = "" }
        part == "addresses" && /Export RVA/ {
            entry = $0; sub(/^.*\+base\[ */, "", entry); split(entry, word, /[] ]+/)
            rva[word[1] + 0] = hex(word[2])
        }
        part == "names" {
            index_ = $0; sub(/^[^[]*\[ */, "", index_); sub(/\].*/, "", index_)
            names[++count] = $NF; ordinals[count] = index_ + base
        }
        /^ *[0-9]+ \.[A-Za-z_]+/ && NF >= 7 {
            section = $2; start = hex($4); size = hex($3)
            getline flags
            sections[section] = flags; starts[section] = start; sizes[section] = size
        }
        END {
            for (i = 1; i <= count; ++i) {
                address = imageBase + rva[ordinals[i]]; found = "none"
                for (s in starts) {
                    if (address >= starts[s] && address < starts[s] + sizes[s]) { found = s }
                }
                kind = sections[found] ~ /CODE/ ? "code" : "data"
                printf "%d %s %s %s\n", ordinals[i], names[i], found, kind
            }
        }' <<<"$headers")
    echo "exports (ordinal, name, section, kind):"
    echo "$table"

    local expected="1 Tervalo_M data
2 Tervalo_M_ data
3 Tervalo_P data
4 Tervalo_U data
5 Tervalo_Y data
6 Tervalo_initialize code
7 Tervalo_step code
8 Tervalo_terminate code"
    local actual
    actual=$(awk '{ print $1, $2, $4 }' <<<"$table")
    [[ "$actual" == "$expected" ]] || fail "the export table differs from:
$expected"
    awk '$4 == "code" && $3 != ".text" { exit 1 }' <<<"$table" || fail "a function is exported from outside .text"

    # The import library: a function has a call thunk and an import pointer,
    # a record exported as DATA only the import pointer.
    local symbols
    symbols=$("$TERVALO_MINGW_NM" "$import_library")
    local name
    for name in Tervalo_M Tervalo_M_ Tervalo_P Tervalo_U Tervalo_Y; do
        grep -Eq " I __imp__${name}\$" <<<"$symbols" || fail "no import pointer for $name"
        ! grep -Eq " T _${name}\$" <<<"$symbols" || fail "$name is exported as code, not as DATA"
    done
    for name in Tervalo_initialize Tervalo_step Tervalo_terminate; do
        grep -Eq " I __imp__${name}\$" <<<"$symbols" || fail "no import pointer for $name"
        grep -Eq " T _${name}\$" <<<"$symbols" || fail "no call thunk for $name"
    done
    local decorated
    decorated=$(grep -E ' [IT] .*Tervalo_[A-Za-z_]*@' <<<"$symbols" || true)
    [[ -z "$decorated" ]] || fail "decorated names in the import library: $decorated"

    # Only system DLLs are imported: no GCC, C++ or threads runtime.
    local imports
    check_system_imports Tervalo_win32.dll "$headers"
    echo "imported DLLs: $imports"
    echo "export table, import library and imports as required"
}

run_sse2() {
    need_win32_build
    need_tool TERVALO_MINGW_OBJDUMP i686-w64-mingw32-objdump
    need_tool TERVALO_MINGW_NM i686-w64-mingw32-nm
    # The model's functions: every code symbol that the model's objects define.
    local functions=${TERVALO_OUTPUT_DIR}/win32-model-functions.txt
    "$TERVALO_MINGW_NM" --defined-only "${model_libraries[@]}" "$exports_object" 2>/dev/null |
        awk '$2 == "T" || $2 == "t" { print $3 }' | sort -u >"$functions"
    [[ -s "$functions" ]] || fail "no function symbols in the model's objects"

    # In those functions of the library, every x87 instruction must be exact:
    # loads and stores of doubles (the return of a double in st(0), as the
    # 32-bit calling convention has it), constants 0 and 1, sign changes,
    # exchanges and comparisons. Anything that rounds (arithmetic, integer
    # conversions, extended or single precision stores) must be SSE2.
    "$TERVALO_MINGW_OBJDUMP" -d --no-show-raw-insn "$dll" | awk -v list="$functions" '
        BEGIN { while ((getline name < list) > 0) { model[name] = 1 } }
        /^[0-9a-f]+ <.*>:$/ {
            name = $2; sub(/^</, "", name); sub(/>:$/, "", name)
            inModel = (name in model); if (inModel) { ++functions }
            next
        }
        !inModel { next }
        {
            n = split($0, field, "\t"); if (n < 2) { next }
            instruction = field[2]; split(instruction, word, " "); mnemonic = word[1]
            if (mnemonic ~ /^(add|sub|mul|div|sqrt|min|max)[sp]d$/) { ++sse }
            if (mnemonic !~ /^f/) { next }
            ++x87
            exact = mnemonic ~ /^(fldl|fstl|fstpl|fld|fst|fstp)$/ && (mnemonic ~ /l$/ || instruction ~ /%st/)
            exact = exact || mnemonic ~ /^(fld1|fldz|fabs|fchs|fxch|fucomi|fucomip|fcomi|fcomip|fucom|fucomp|fucompp|ftst|fxam|fnstsw|fnstcw|fwait)$/
            if (!exact) { ++forbidden; printf "rounding x87 instruction in %s: %s\n", name, instruction }
            else { ++moves }
        }
        END {
            printf "%d model functions: %d SSE2 double arithmetic instructions, %d exact x87 moves, %d rounding x87 instructions\n", functions, sse, moves, forbidden
            if (functions < 20 || sse < 100 || forbidden > 0) { exit 1 }
        }' || fail "the model's arithmetic is not all SSE2"
}

run_wine_prefix() {
    wine_environment
    start_wine_prefix
}

# Runs a Windows program of the cross build under Wine; output to a file.
run_under_wine() {
    local output=$1
    shift
    if ! timeout 150 "$TERVALO_WINE" "$@" </dev/null >"$output"; then
        fail "under Wine: $* did not finish"
    fi
}

run_math_probe() {
    need_win32_build
    wine_environment
    [[ -f "$TERVALO_LINUX_LIBRARY" ]] || fail "$TERVALO_LINUX_LIBRARY was not built"
    local calls=${TERVALO_OUTPUT_DIR}/math-calls.txt
    local arguments=${TERVALO_OUTPUT_DIR}/math-arguments.txt
    local linux=${TERVALO_OUTPUT_DIR}/math-probe-linux.txt
    local windows=${TERVALO_OUTPUT_DIR}/math-probe-win32.txt
    # Every call of log, sin and cos that the Linux library makes in the scenario.
    TERVALO_MATH_RECORD=$calls LD_PRELOAD=$TERVALO_MATH_RECORDER \
        "$TERVALO_LINUX_SCENARIO_HOST" "$TERVALO_LINUX_LIBRARY" >/dev/null
    [[ -s "$calls" ]] || fail "no call of log, sin or cos recorded"
    sort -u "$calls" >"$arguments"
    "$TERVALO_LINUX_MATH_PROBE" "$arguments" >"$linux"
    run_under_wine "$windows" "${TERVALO_WIN32_DIR}/tervaloMathProbe.exe" "$(windows_path "$arguments")"

    # Where the two runtimes' results differ: per function, the distinct
    # arguments and the calls of the scenario that meet them.
    local label
    for label in log sin cos pc53-log pc53-sin pc53-cos sweep-log sweep-sin sweep-cos; do
        paste -d ' ' <(grep "^$label " "$linux") <(grep "^$label " "$windows") |
            awk -v label="$label" -v calls="$calls" '
                { ++count; if ($3 != $6) { differ[$2] = 1; ++n } }
                END {
                    line = sprintf("%-10s %5d of %5d results differ from glibc", label, n, count)
                    if (label !~ /^sweep-/) {
                        name = label; sub(/^pc53-/, "", name)
                        while ((getline record < calls) > 0) {
                            split(record, word, " ")
                            if (word[1] == name) { ++total; if (word[2] in differ) { ++met } }
                        }
                        line = line sprintf("; %d of the scenario'"'"'s %d calls meet them", met, total)
                    }
                    print line
                }'
    done
    # The runtimes may round differently in the last place; a larger
    # difference would be a fault of the probe or of a runtime.
    "$TERVALO_COMPARE_BITS" --max-ulp 1 --report 30 "$linux" "$windows" ||
        fail "log, sin or cos of the Windows runtime differs from glibc by more than 1 ulp"
    # The arguments are the same bits on both sides.
    cmp -s <(cut -d ' ' -f 1,2 "$linux") <(cut -d ' ' -f 1,2 "$windows") ||
        fail "the probe's arguments differ between the platforms"
}

run_scenario() {
    need_win32_build
    wine_environment
    [[ -f "$TERVALO_LINUX_LIBRARY" ]] || fail "$TERVALO_LINUX_LIBRARY was not built"
    local linux=${TERVALO_OUTPUT_DIR}/scenario-linux.txt
    local windows=${TERVALO_OUTPUT_DIR}/scenario-win32.txt
    "$TERVALO_LINUX_SCENARIO_HOST" "$TERVALO_LINUX_LIBRARY" >"$linux"
    run_under_wine "$windows" "${TERVALO_WIN32_DIR}/tervaloScenarioHost.exe" "$(windows_path "$dll")"
    echo "libTervalo.so against Tervalo_win32.dll under Wine:"
    "$TERVALO_COMPARE_BITS" --report 20 "$linux" "$windows" ||
        fail "Tervalo_win32.dll and libTervalo.so give different bits"
}

# Every pinned scenario replayed by the Windows library must give the bits of
# its expected file; the first difference is named by step and meter.
run_pinned_scenarios() {
    need_win32_build
    wine_environment
    [[ -x "${TERVALO_PIN_SCENARIOS:-}" ]] || missing "tervaloPinScenarios was not built (it needs the command-line host)"
    local flat=${TERVALO_OUTPUT_DIR}/pinned-scenarios
    rm -rf "$flat"
    "$TERVALO_PIN_SCENARIOS" --flat "$TERVALO_SCENARIO_DIRECTORY" "$flat" || fail "cannot write the flat scenarios"
    local actions name expected windows
    for actions in "$flat"/*.actions; do
        name=$(basename "$actions" .actions)
        expected=${TERVALO_SCENARIO_DIRECTORY}/${name}.expected.csv
        windows=${flat}/${name}-win32.txt
        run_under_wine "$windows" "${TERVALO_WIN32_DIR}/tervaloScenarioHost.exe" \
            "$(windows_path "$dll")" "$(windows_path "$actions")"
        awk -v name="$name" '
            FNR == 1 && NR == 1 { split($0, meters, ","); next }
            NR == FNR { gsub(",", " "); want[FNR - 1] = $0; rows = FNR - 1; next }
            {
                got = FNR
                if ($0 != want[FNR]) {
                    split(want[FNR], w, " ")
                    for (i = 2; i <= NF; ++i) {
                        if ($i != w[i]) {
                            printf "%s: first difference at step %d, meter %s: 0x%s instead of 0x%s\n", name, FNR, meters[i], $i, w[i]
                            exit 1
                        }
                    }
                    printf "%s: step %d malformed\n", name, FNR
                    exit 1
                }
            }
            END { if (got != rows) { printf "%s: %d steps replayed, %d expected\n", name, got, rows; exit 1 } }
        ' "$expected" "$windows" || fail "Tervalo_win32.dll differs from the pinned meters of $name"
        echo "$name: Tervalo_win32.dll under Wine gives the pinned bits"
    done
}

# glibc picks its log, sin and cos at load time by the processor's features;
# the scenario must give the same bits with the fused multiply-add variants
# turned off, as on a processor without them.
run_glibc_variants() {
    [[ -f "$TERVALO_LINUX_LIBRARY" ]] || fail "$TERVALO_LINUX_LIBRARY was not built"
    local chosen=${TERVALO_OUTPUT_DIR}/scenario-linux-chosen.txt
    local plain=${TERVALO_OUTPUT_DIR}/scenario-linux-without-fma.txt
    "$TERVALO_LINUX_SCENARIO_HOST" "$TERVALO_LINUX_LIBRARY" >"$chosen"
    GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA \
        "$TERVALO_LINUX_SCENARIO_HOST" "$TERVALO_LINUX_LIBRARY" >"$plain"
    echo "libTervalo.so with glibc's own choice of math routines against its routines without FMA:"
    "$TERVALO_COMPARE_BITS" --report 20 "$chosen" "$plain" ||
        fail "the model's results depend on glibc's choice of math routines"
}

case "${1:-}" in
    build) run_build ;;
    glibc-variants) run_glibc_variants ;;
    exports) run_exports ;;
    sse2) run_sse2 ;;
    wine-prefix) run_wine_prefix ;;
    math-probe) run_math_probe ;;
    scenario) run_scenario ;;
    pinned-scenarios) run_pinned_scenarios ;;
    *)
        echo "usage: $0 build|exports|sse2|wine-prefix|math-probe|scenario|pinned-scenarios|glibc-variants" >&2
        exit 2
        ;;
esac
