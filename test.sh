#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
build=build/test
# Our libraries are shared here: with the sanitizers and debug information, each
# of the many test programs holding its own copy of them takes gigabytes of disk.
# A compiler cache, when the machine has one, makes rebuilds in other checkouts cheap.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDRN_SANITIZE=ON -DDRN_WERROR=ON \
  -DBUILD_SHARED_LIBS=ON "${launcher[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
jobs=$(nproc)
# Tests labelled long (sweeps run by hand) stay out of the suite.
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE long
