#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-packages.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"

# The Debian package: built from the same build, then checked (lintian, desktop entry, metainfo,
# file list).
deb=$(scripts/package.sh)
scripts/check-package.sh "$deb"

# The layers without Qt and their tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the tests of the layers with threads of their own (serial, capture, telemetry and the gateway)
# under ThreadSanitizer.
# Any sanitizer report fails the run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
sanitized=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_WERROR=ON -DVELMORA_WITH_QT=OFF
           -DVELMORA_WITH_BENCHMARKS=OFF)
cmake -S . -B build-asan "${sanitized[@]}" -DVELMORA_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
cmake -S . -B build-tsan "${sanitized[@]}" -DVELMORA_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target serial_tests capture_tests telemetry_tests gateway_tests
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R '^(serial|capture|telemetry|gateway)\.'

# Robustness: each fuzz target for a short while from its seeds and scratch corpus, and a short
# soak of the simulator and the live monitor on a noisy line. The catalogue's crash test is a
# CTest above. Long runs: see the README.
scripts/fuzz.sh 15
scripts/soak.sh 20
