#!/usr/bin/env bash
# Installs the Debian packages that Tervalo needs, when they are missing.
# Runs as root (or through sudo when it is available).
#
#   scripts/install-dependencies.sh            everything: building, the tests,
#                                              the benchmarks and the Windows
#                                              library and Tervalo.fmu with their
#                                              tests under Wine
#   scripts/install-dependencies.sh --minimal  what building and running the
#                                              tervalo program needs
set -euo pipefail

minimal_packages=(
    build-essential cmake ninja-build
    libcli11-dev nlohmann-json3-dev
)
full_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64
    pkg-config libzip-dev
    python3 python3-dev pybind11-dev python3-numpy python3-pandas python3-matplotlib
    python3-distributed python3-pytest python3-setuptools python3-wheel python3-pip python3-venv
    python3-fluids
)
i386_packages=(wine32:i386)

full=1
case "${1:-}" in
    --minimal) full=0 ;;
    "") ;;
    *) echo "usage: $0 [--minimal]" >&2; exit 1 ;;
esac

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

packages=("${minimal_packages[@]}")
if [[ $full -eq 1 ]]; then
    packages+=("${full_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    if ! installed "$package"; then
        missing+=("$package")
    fi
done
if [[ $full -eq 1 ]]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${sudo_cmd[@]}" dpkg --add-architecture i386
        missing+=("${i386_packages[@]}")
    else
        for package in "${i386_packages[@]}"; do
            if ! installed "$package"; then
                missing+=("$package")
            fi
        done
    fi
fi

if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
