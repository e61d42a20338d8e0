#!/usr/bin/env bash
# Installs the Debian packages the project needs that are missing. Sourced by test.sh and run.sh.
set -euo pipefail

VELMORA_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev libcrypt-dev libcli11-dev locales openssl
    fonts-noto-cjk qt6-translations-l10n
    xvfb xauth
    dpkg-dev file help2man librsvg2-bin lintian desktop-file-utils appstream
    clang-14 libclang-rt-14-dev llvm-14
    tshark
    cutecom xdotool dbus at-spi2-core linux-perf
    mosquitto mosquitto-clients libmosquitto-dev
    ser2net libtelnet-dev iproute2
)

missing=()
for package in "${VELMORA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [[ $(id -u) -ne 0 ]]; then
        echo "Run as root to install the missing packages, or install them first." >&2
        exit 1
    fi
    # No package may stop to ask: wireshark-common (of tshark) asks whether users other than root
    # may capture, and keeps its default, no.
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
