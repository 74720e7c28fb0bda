# Shell functions shared by tests/fmu/fmu-test.sh and tests/windows/win32-test.sh,
# sourced by both: failing, skipping, finding tools, starting a Wine prefix and
# checking a Windows binary's imports.

fail() {
    echo "FAILED: $*"
    exit 1
}

missing() {
    if [[ "${CI:-}" == "true" ]]; then
        fail "$* (a missing tool fails the test when CI is true)"
    fi
    echo "SKIPPED: $*"
    exit 77
}

need_tool() {
    local variable=$1 name=$2
    local path=${!variable:-}
    if [[ -z "$path" || "$path" == *-NOTFOUND || ! -x "$path" ]]; then
        missing "$name not found; scripts/install-dependencies.sh installs it"
    fi
}

# A Unix path as a Windows program under Wine sees it, through drive Z:.
windows_path() {
    local path
    path=$(realpath "$1")
    echo "Z:${path//\//\\}"
}

# Starts the Wine prefix of wine_environment once. A prefix left half made by
# an interrupted first start is made anew.
start_wine_prefix() {
    if [[ ! -f "$WINEPREFIX/system.reg" || ! -e "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ||
        ! -e "$WINEPREFIX/dosdevices/z:" ]]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        echo "starting a new Wine prefix in $WINEPREFIX"
        if ! timeout 200 "$TERVALO_WINEBOOT" --init </dev/null; then
            "$TERVALO_WINESERVER" -k || true
            fail "wineboot did not finish within 200 s"
        fi
    fi
    timeout 60 "$TERVALO_WINESERVER" -w || true
    [[ -f "$WINEPREFIX/system.reg" ]] || fail "wineboot made no prefix"
    echo "Wine prefix ready: $WINEPREFIX ($("$TERVALO_WINE" --version))"
}

# Sets imports to the DLLs that objdump -p headers name as imported, lower
# case, one space after each; fails with the label unless they are only
# system DLLs (no GCC, C++ or threads runtime).
check_system_imports() {
    local label=$1 headers=$2
    imports=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$headers" | sort -u | tr '\n' ' ')
    [[ -n "$imports" ]] || fail "$label has no import table"
    local dll_name
    for dll_name in $imports; do
        case "$dll_name" in
            kernel32.dll | msvcrt.dll) ;;
            *) fail "$label imports $dll_name; only kernel32.dll and msvcrt.dll are allowed" ;;
        esac
    done
}
