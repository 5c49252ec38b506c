#!/usr/bin/env bash
# Installs what is missing, checks the formatting of our sources, builds the project twice
# (plain, and with the address and undefined-behaviour sanitizers) and runs every test of both
# builds with CTest; then builds the fuzz targets with clang (a build of their own, only what
# they need) and runs each once over its seeds and regression inputs; then builds the Windows
# programs and runs their tests under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKZMV_SANITIZE=ON -DKZMV_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize -j "$jobs"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZMV_FUZZ=ON
cmake --build build-fuzz -j "$jobs" --target fuzz_targets

status=0
echo "== tests, plain build"
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
echo "== tests, sanitizer build"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" || status=1
echo "== fuzz targets over their seeds and regression inputs"
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" || status=1
echo "== Windows build"
bash scripts/test-windows.sh || status=1
exit $status
